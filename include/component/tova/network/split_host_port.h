// Splits the authority of a URL (the text after any user information, up to the path, query
// or fragment) into host and port, rejecting the malformed shapes with UrlSyntaxError.
// Works on ranges into the caller's text; copies and allocates nothing. Any thread.
#ifndef TOVA_NETWORK_SPLIT_HOST_PORT_H_
#define TOVA_NETWORK_SPLIT_HOST_PORT_H_

#include "tova/network/url_parts.h"
#include "tova/network/url_syntax_error.h"

namespace tova {
namespace network {

// Writes `host` (an IPv6 literal with its brackets) and, where a ':' follows the host, `port`;
// a field that is not written keeps its value. `hasScheme` tells whether the URL has a scheme,
// which allows an empty port. Throws UrlSyntaxError, having written only:
//  - nothing, for a '[' without ']';
//  - `host`, for a trailing ':' when the URL has no scheme;
//  - `host` (empty) and `port`, for a port without host.
// Every range written lies inside `authority`.
void SplitHostPort(TextRange authority, bool hasScheme, TextRange& host, TextRange& port);

// The same for a URL record: the scheme is `parts.scheme`.
inline void SplitHostPort(TextRange authority, UrlParts& parts) {
  SplitHostPort(authority, !parts.scheme.empty(), parts.host, parts.port);
}

}  // namespace network
}  // namespace tova

#endif  // TOVA_NETWORK_SPLIT_HOST_PORT_H_
