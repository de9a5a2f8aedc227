// Any bytes as a BER encoding: walks every element of every level (without recursion), reads
// every typed value, every content as an object identifier and every element as both time
// types. Only result codes (and the time conversion's own exception) may come out, and no
// span may leave the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "source/component/ssl/detail/ber_reader.h"
#include "source/component/ssl/detail/ber_time.h"
#include "source/component/ssl/detail/ber_values.h"
#include "source/component/ssl/detail/oid_text.h"
#include "tova/datetime/time_system_error.h"
#include "tova/rtl/result_codes.h"

namespace asn1 = ostrel::mardel::asn1;

namespace {

// Nested indefinite lengths are measured once per level; keep inputs small.
constexpr size_t kMaxInput = 4096;

void Require(bool condition) {
  if (!condition) abort();
}

bool IsKnownCode(tova::result_code_t rc) {
  switch (rc) {
    case tova::sOk:
    case tova::eBufferTooSmall:
    case tova::eNotSupported:
    case tova::eUnexpected:
    case tova::eInvalidSize:
    case tova::eNotFound:
    case tova::eInvalidState:
    case tova::eNotImplemented:
    case tova::eInvalidArgument:
      return true;
    default:
      return false;
  }
}

void RequireWithin(const asn1::ByteSpan& span, const uint8_t* begin, const uint8_t* end) {
  Require(span.begin >= begin && span.begin <= span.end && span.end <= end);
}

template <typename Conversion>
void Convert(Conversion conversion) {
  tova::types::variant_t value;
  try {
    Require(IsKnownCode(conversion(value)));
  } catch (const tova::datetime::TimeSystemError&) {
    // Years before 1601 and local times the system cannot represent.
  }
}

void VisitElement(const asn1::Reader& reader, const uint8_t* begin, const uint8_t* end) {
  asn1::ByteSpan span;
  Require(asn1::GetContentSpan(reader, span) == tova::sOk);
  RequireWithin(span, begin, end);
  Require(span.size() == asn1::ElementLength(reader));
  Require(asn1::GetElementSpan(reader, span) == tova::sOk);
  RequireWithin(span, begin, end);
  if (asn1::ElementClass(reader) == asn1::kClassUniversal) {
    Convert([&](tova::types::variant_t& v) { return asn1::ConvertPrimitive(reader, v); });
  }
  Convert([&](tova::types::variant_t& v) { return asn1::FormatOid(reader, v); });
  Convert([&](tova::types::variant_t& v) { return asn1::ParseTime(reader, false, v); });
  Convert([&](tova::types::variant_t& v) { return asn1::ParseTime(reader, true, v); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  const uint8_t* end = data + size;

  tova::types::vector_t<unsigned char> octets;
  Require(IsKnownCode(
      asn1::EncodeOid(std::string_view(reinterpret_cast<const char*>(data), size), octets)));

  std::vector<asn1::Reader> levels(1);
  asn1::ResetReader(levels.back(), data, end);
  tova::result_code_t rc = asn1::ReadElementHeader(levels.back());
  Require(IsKnownCode(rc));
  while (!levels.empty()) {
    asn1::Reader& reader = levels.back();
    if (!asn1::HasElement(reader)) {
      Require(asn1::ElementTag(reader) == 0 && asn1::ElementLength(reader) == 0);
      levels.pop_back();
      continue;
    }
    VisitElement(reader, data, end);
    asn1::Reader child;
    Require(asn1::GetChildReader(reader, child) == tova::sOk);
    Require(IsKnownCode(asn1::ReadNextElementHeader(reader)));
    if (asn1::HasLevel(child)) levels.push_back(child);
  }
  return 0;
}
