// Any bytes as a URL: the host is a range of the input or one of the syntax errors is thrown,
// and the private-address rule reads neither the host nor the whole text past its end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "tova/network/extract_host.h"
#include "tova/network/ip_address.h"

namespace {

bool IsKnownMessage(const char* what) {
  static const char* const kMessages[] = {
      "No authority information or path present after URL scheme",
      "URL string can not contain password without a user name",
      "Host name is specified the IPv6 address, which is not closed by ']'",
      "If URL without scheme contains a colon after host it must contain a port after colon",
      "URL string can not contain port without a host name or address",
      "URL string con not contain user information without a host name or address",
  };
  for (const char* message : kMessages) {
    if (std::strcmp(what, message) == 0) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* url = reinterpret_cast<const char*>(data);
  try {
    const std::string_view host = tova::network::ExtractHost(url, size);
    if (!host.empty() && (host.data() < url || host.data() + host.size() > url + size)) abort();
    (void)tova::network::IsPrivateAddress(host);
  } catch (const tova::network::UrlSyntaxError& e) {
    if (!IsKnownMessage(e.what())) abort();
  }
  (void)tova::network::IsPrivateAddress(std::string_view(url, size));
  return 0;
}
