#include "lintra_engine/source/sender/source/user_feedback_record.h"

#include <new>
#include <utility>

namespace qarn {
namespace stat {
namespace {

using tova::SerObjDescriptor;
using tova::SerObjDescriptorHelper;
using tova::SerObjFieldRecord;
using Record = AntiphishingUserFeedback;

class RecordHelper final : public SerObjDescriptorHelper {
 public:
  constexpr RecordHelper() = default;

  void Construct(void* object, const void* source) const override {
    if (source == nullptr) {
      ::new (object) Record;
    } else {
      ::new (object) Record(*static_cast<const Record*>(source));
    }
  }
  void* Create(const void* source, tova::IAllocator* allocator) const override {
    return CreateIn(source, allocator, sizeof(Record));
  }
  void Destroy(void* object) const noexcept override { static_cast<Record*>(object)->~Record(); }
  // The texts keep the destination's allocator; the list copy brings the source's, and the old
  // elements go with the old one.
  void CopyAssign(const void* source, void* destination) const override {
    if (source == destination) return;
    const auto& from = *static_cast<const Record*>(source);
    auto& to = *static_cast<Record*>(destination);
    to.version = from.version;
    to.url = from.url;
    tova::types::vector_t<tova::string8_t> copy(from.redirectUrls);
    to.redirectUrls.swap(copy);
  }
  int MoveAssign(void* source, void* destination) const override {
    if (source == destination) return 1;
    auto& from = *static_cast<Record*>(source);
    auto& to = *static_cast<Record*>(destination);
    to.version = std::move(from.version);
    to.url = std::move(from.url);
    to.redirectUrls = std::move(from.redirectUrls);
    return 1;
  }
};

// A descriptor as the module's data holds it: the header, then its helper and two zero words.
struct DescriptorData {
  SerObjDescriptor header;
  RecordHelper helper;
  uint64_t zero[2];
};

constexpr tova::SerVectorHelperImpl<tova::string8_t> kRedirectUrls;

constexpr SerObjFieldRecord Field(const char* name, uint32_t flags, uint32_t offset, uint32_t size,
                                  const void* elementHelper) {
  return SerObjFieldRecord{tova::kSerTypeString8, 0, name, flags, offset, size, {},
                           elementHelper,         0};
}

constexpr SerObjFieldRecord kFields[] = {
    Field("version", 0, offsetof(Record, version), sizeof(tova::string8_t), nullptr),
    Field("url", 0, offsetof(Record, url), sizeof(tova::string8_t), nullptr),
    Field("redirectUrls", kSerFieldVectorFlag, offsetof(Record, redirectUrls),
          sizeof(tova::types::vector_t<tova::string8_t>),
          static_cast<const tova::SerVectorHelper*>(&kRedirectUrls)),
    SerObjFieldRecord{0, 0, nullptr, tova::kSerFieldEndFlags, 0, 0, {}, nullptr, 0},
};

// The descriptor points at the helper stored right behind it, in the same object: the address
// is taken, nothing is read, which clang's self-initialisation warning cannot tell apart.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wuninitialized"
#endif
constexpr DescriptorData kData{
    {Record::kTypeId, "AntiphishingUserFeedback", sizeof(Record), kFields, &kData.helper},
    {},
    {0, 0}};
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

}  // namespace

const SerObjDescriptor* const kAntiphishingUserFeedbackDescriptor = &kData.header;
const tova::SerVectorHelper* const kRedirectUrlsHelper = &kRedirectUrls;

}  // namespace stat
}  // namespace qarn
