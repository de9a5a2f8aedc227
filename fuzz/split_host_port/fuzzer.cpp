// First byte: whether the URL has a scheme (low bit); the rest is an authority. Host and port
// are ranges of the authority, and each error writes only the fields its rule allows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "tova/network/split_host_port.h"

namespace {

const char kSentinel[] = "-";

bool Inside(tova::network::TextRange r, tova::network::TextRange outer) {
  return r.begin <= r.end && r.begin >= outer.begin && r.end <= outer.end;
}

bool Untouched(tova::network::TextRange r) {
  return r.begin == kSentinel && r.end == kSentinel + 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool has_scheme = (data[0] & 1) != 0;
  const char* begin = reinterpret_cast<const char*>(data) + 1;
  const tova::network::TextRange authority(begin, begin + (size - 1));
  tova::network::TextRange host(kSentinel, kSentinel + 1);
  tova::network::TextRange port = host;
  try {
    tova::network::SplitHostPort(authority, has_scheme, host, port);
    if (authority.empty() != Untouched(host)) abort();
  } catch (const tova::network::UrlSyntaxError& e) {
    const bool unclosed = std::strncmp(e.what(), "Host name is specified", 22) == 0;
    const bool no_port = std::strncmp(e.what(), "If URL without scheme", 21) == 0;
    const bool no_host = std::strncmp(e.what(), "URL string can not contain port", 31) == 0;
    if (unclosed && !(Untouched(host) && Untouched(port))) abort();
    if (no_port && (Untouched(host) || !Untouched(port) || has_scheme)) abort();
    if (no_host && (!host.empty() || port.empty())) abort();
    if (!unclosed && !no_port && !no_host) abort();
  }
  if (!Untouched(host) && !Inside(host, authority)) abort();
  if (!Untouched(port) && !Inside(port, authority)) abort();
  return 0;
}
