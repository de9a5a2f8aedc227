// Any 32-bit value has a name: a non-empty, NUL-terminated constant text, the one the lookup of
// its facility gives. Every 4-byte window of the input (little-endian, zero-padded) is a code.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "tova/rtl/result_codes.h"

namespace {

void Check(tova::result_code_t code) {
  const tova::basic_string_view name = tova::GetResultName(code);
  if (name.data() == nullptr || name.empty() || name.data()[name.size()] != '\0') std::abort();
  const uint32_t facility = tova::GetResultFacility(code);
  tova::basic_string_view expected = tova::kUnknownResultName;
  if (facility == tova::kFacilityCommon) expected = tova::detail::GetCommonResultName(code);
  if (facility == tova::kFacilityPlatform) expected = tova::detail::GetPlatformResultName(code);
  if (name != expected) std::abort();
  // Named failures live only in facilities 0 and 1.
  if (facility > tova::kFacilityPlatform && name != tova::kUnknownResultName) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (size_t at = 0; at == 0 || at < size; ++at) {
    uint8_t bytes[4] = {0, 0, 0, 0};
    for (size_t k = 0; k < 4 && at + k < size; ++k) bytes[k] = data[at + k];
    const uint32_t bits = uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
                          uint32_t{bytes[3]} << 24;
    Check(static_cast<tova::result_code_t>(bits));
  }
  return 0;
}
