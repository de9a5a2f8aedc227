/*
 * Cuts an authority at the colon that ends the host and hands the pieces back through reference
 * parameters as ranges of the same text.
 */
#include "tova/network/split_host_port.h"

#include <cstring>

namespace tova {
namespace network {

void SplitHostPort(TextRange authority, bool hasScheme, TextRange& host, TextRange& port) {
  const char* const begin = authority.begin;
  const char* const end = authority.end;
  if (begin == end) return;

  const char* host_end;
  if (*begin == '[') {
    // An IPv6 literal has colons of its own, so the port's colon is looked for only after the ']'.
    const void* close = std::memchr(begin, ']', authority.size());
    if (close == nullptr) {
      throw UrlSyntaxError("Host name is specified the IPv6 address, which is not closed by ']'");
    }
    host_end = static_cast<const char*>(close) + 1;
  } else {
    const void* colon = std::memchr(begin, ':', authority.size());
    if (colon == nullptr) {
      host = authority;
      return;
    }
    host_end = static_cast<const char*>(colon);
  }

  host = TextRange(begin, host_end);
  if (host_end == end || *host_end != ':') return;

  if (host_end + 1 == end && !hasScheme) {
    throw UrlSyntaxError(
        "If URL without scheme contains a colon after host it must contain a port after colon");
  }
  port = TextRange(host_end + 1, end);
  // With a scheme a lone ":" passes with both ranges empty, while ":80" throws.
  if (!host.empty() || port.empty()) return;
  throw UrlSyntaxError("URL string can not contain port without a host name or address");
}

}  // namespace network
}  // namespace tova
