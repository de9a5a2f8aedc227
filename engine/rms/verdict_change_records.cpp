/*
 * Builds the constant descriptors through which the host serializer handles the two records, and
 * renders a request as text. A descriptor ties a type id, name and size to a field table and to a
 * helper, which constructs, copies, moves and destroys the record behind a void pointer. The text
 * functions share their string pieces, so a string and a trace line about the same check read
 * alike.
 */
#include "engine/rms/verdict_change_records.h"

#include <new>
#include <utility>

namespace qarn {
namespace change_verdict {
namespace {

using tova::SerObjDescriptor;
using tova::SerObjDescriptorHelper;
using tova::SerObjFieldRecord;

// A request's string keeps its own allocator: in place when both share one, else the copy
// (with the source's allocator) is swapped in and the old buffer goes with the old allocator.
void AssignName(const tova::string8_t& source, tova::string8_t& destination) {
  if (source.allocator() == destination.allocator()) {
    destination.assign(source.data(), source.size());
    return;
  }
  // The copy is complete before the destination is touched, so an exception while copying leaves
  // the destination as it was.
  tova::string8_t copy(source);
  destination.swap(copy);
}

// Called after the string has been assigned. If that step throws, the destination's numbers are
// still the old ones.
void CopyNumbers(const VerdictChangeRequest& source, VerdictChangeRequest& destination) {
  destination.rec_type = source.rec_type;
  destination.rec_id = source.rec_id;
  destination.rec_revision = source.rec_revision;
}

class RequestHelper final : public SerObjDescriptorHelper {
 public:
  constexpr RequestHelper() = default;

  // Builds the record in storage the caller provides, so the object must not already hold a live
  // request, whose string would be lost.
  void Construct(void* object, const void* source) const override {
    if (source == nullptr) {
      ::new (object) VerdictChangeRequest;  // the numbers stay unwritten
    } else {
      ::new (object) VerdictChangeRequest(*static_cast<const VerdictChangeRequest*>(source));
    }
  }
  void* Create(const void* source, tova::IAllocator* allocator) const override {
    return CreateIn(source, allocator, sizeof(VerdictChangeRequest));
  }
  // Ends the record's lifetime, including its string, but does not free the storage the record
  // sits in.
  void Destroy(void* object) const noexcept override {
    static_cast<VerdictChangeRequest*>(object)->~VerdictChangeRequest();
  }
  void CopyAssign(const void* source, void* destination) const override {
    if (source == destination) return;
    const auto& from = *static_cast<const VerdictChangeRequest*>(source);
    auto& to = *static_cast<VerdictChangeRequest*>(destination);
    AssignName(from.detect_name, to.detect_name);
    CopyNumbers(from, to);
  }
  // Only the string is moved; the source keeps its numbers. Moving a record onto itself changes
  // nothing and still returns 1.
  int MoveAssign(void* source, void* destination) const override {
    if (source == destination) return 1;
    auto& from = *static_cast<VerdictChangeRequest*>(source);
    auto& to = *static_cast<VerdictChangeRequest*>(destination);
    to.detect_name = std::move(from.detect_name);
    CopyNumbers(from, to);
    return 1;
  }
};

class ResponseHelper final : public SerObjDescriptorHelper {
 public:
  constexpr ResponseHelper() = default;

  // With a null source, actions stays unwritten. CopyAssign can work on raw storage here because
  // the record is a single plain integer.
  void Construct(void* object, const void* source) const override {
    if (source != nullptr) CopyAssign(source, object);
  }
  void* Create(const void* source, tova::IAllocator* allocator) const override {
    return CreateIn(source, allocator, sizeof(VerdictChangeResponse));
  }
  void Destroy(void*) const noexcept override {}
  void CopyAssign(const void* source, void* destination) const override {
    static_cast<VerdictChangeResponse*>(destination)->actions =
        static_cast<const VerdictChangeResponse*>(source)->actions;
  }
  // The record owns nothing, so a move is the same as a copy.
  int MoveAssign(void* source, void* destination) const override {
    CopyAssign(source, destination);
    return 1;
  }
};

// A descriptor as the module's data holds it: the header, then its helper and two zero words.
template <typename Helper>
struct DescriptorData {
  SerObjDescriptor header;
  Helper helper;
  uint64_t zero[2];
};

constexpr SerObjFieldRecord Field(uint32_t type, const char* name, uint32_t offset, uint32_t size) {
  return SerObjFieldRecord{type, 0, name, 0, offset, size, {}, nullptr, 0};
}
// Ends a field table. The descriptors below are given no field count, so each table must finish
// with this record.
constexpr SerObjFieldRecord kEndField{0, 0, nullptr, tova::kSerFieldEndFlags, 0, 0, {}, nullptr, 0};

// The offsets are 0, 48, 56 and 64. The four padding bytes after rec_type, at 52 to 55, belong to
// no field.
constexpr SerObjFieldRecord kRequestFields[] = {
    Field(tova::kSerTypeString8, "detect_name", offsetof(VerdictChangeRequest, detect_name),
          sizeof(tova::string8_t)),
    Field(tova::kSerTypeUInt32, "rec_type", offsetof(VerdictChangeRequest, rec_type), 4),
    Field(tova::kSerTypeUInt64, "rec_id", offsetof(VerdictChangeRequest, rec_id), 8),
    Field(tova::kSerTypeUInt64, "rec_revision", offsetof(VerdictChangeRequest, rec_revision), 8),
    kEndField,
};

constexpr SerObjFieldRecord kResponseFields[] = {
    Field(tova::kSerTypeUInt32, "actions", offsetof(VerdictChangeResponse, actions), 4),
    kEndField,
};

// Each descriptor points at the helper stored right behind it, in the same object: the address
// is taken, nothing is read, which clang's self-initialisation warning cannot tell apart.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wuninitialized"
#endif
constexpr DescriptorData<RequestHelper> kRequestData{
    {VerdictChangeRequest::kTypeId, "VerdictChangeRequest", sizeof(VerdictChangeRequest),
     kRequestFields, &kRequestData.helper},
    {},
    {0, 0}};

constexpr DescriptorData<ResponseHelper> kResponseData{
    {VerdictChangeResponse::kTypeId, "VerdictChangeResponse", sizeof(VerdictChangeResponse),
     kResponseFields, &kResponseData.helper},
    {},
    {0, 0}};
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

}  // namespace

// Both pointers are initialised from constant addresses, before any dynamic initialisation runs,
// so static initialisers in other files can already use them.
const SerObjDescriptor* const kVerdictChangeRequestDescriptor = &kRequestData.header;
const SerObjDescriptor* const kVerdictChangeResponseDescriptor = &kResponseData.header;

}  // namespace change_verdict
}  // namespace qarn

namespace ostrel {
namespace mardel {
namespace rms {

namespace {

// This piece ends with the opening quote and kMiddle starts with the closing one, so the name
// stands between quotes. Quotes inside the name are not escaped.
constexpr char kOpen[] = "VerdictChangeRequest(m_detect_name=\"";
constexpr char kMiddle[] = "\", m_rec_id=";

}  // namespace

std::string FormatVerdictChangeRequest(const qarn::change_verdict::VerdictChangeRequest& check) {
  static constexpr char kDigits[] = "0123456789abcdef";
  // Sixteen digits hold any 64-bit id at four bits per digit.
  char hex[16];
  size_t n = 0;
  uint64_t id = check.rec_id;
  // Fills the buffer from its end, lowest digit first. For id 0x1a, 'a' goes to hex[15] and '1' to
  // hex[14], n ends at 2 and the text gets "0x1a". The test comes after the body, so id 0 still
  // gives one digit, "0x0".
  do {
    hex[sizeof(hex) - ++n] = kDigits[id & 0xF];
    id >>= 4;
  } while (id != 0);
  std::string text(kOpen);
  text.append(check.detect_name.data(), check.detect_name.size());
  text.append(kMiddle);
  text.append("0x");
  text.append(hex + sizeof(hex) - n, n);
  text.push_back(')');
  return text;
}

// Must write the same pieces in the same order as FormatVerdictChangeRequest, but builds no string
// on the way.
void WriteVerdictChangeRequest(tova::trace::TraceStream& stream,
                               const qarn::change_verdict::VerdictChangeRequest& check) noexcept {
  tova::trace::WriteTraceString(stream, kOpen);
  tova::trace::WriteTraceString(stream, check.detect_name.data(), check.detect_name.size());
  tova::trace::WriteTraceString(stream, kMiddle);
  tova::trace::WriteTraceUnsignedBase(stream, check.rec_id, 16, "0x", 2);
  tova::trace::WriteTraceString(stream, ")");
}

}  // namespace rms
}  // namespace mardel
}  // namespace ostrel
