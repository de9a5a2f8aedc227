// Any bytes as a URL: the parse never throws, and the levels it reports are readable.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "utils/uri.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  Network::Uri uri(text);
  const Network::DomainName& host = uri.GetHost();
  for (size_t n = 0; n <= host.GetLevelCount(); ++n) host.GetLevel(n);
  // Exact-size views, so a read past the end is caught.
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  (void)Network::IsValidUrlText(bytes);
  (void)Network::Split(bytes, "://");
  return 0;
}
