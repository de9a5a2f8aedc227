// Finds the host part of a URL text for the URL whitelist, rejecting malformed authorities
// with UrlSyntaxError. Works in place on the caller's text; no allocation. Any thread.
#ifndef TOVA_NETWORK_EXTRACT_HOST_H_
#define TOVA_NETWORK_EXTRACT_HOST_H_

#include <cstddef>
#include <string_view>

#include "tova/network/url_syntax_error.h"

namespace tova {
namespace network {

// The host of the URL [url, url + length): a range of that text (an IPv6 literal keeps its
// brackets), empty when the URL has no authority. A leading "URL:" (any case) is skipped.
// Throws UrlSyntaxError for a malformed authority.
std::string_view ExtractHost(const char* url, size_t length);

inline std::string_view ExtractHost(std::string_view url) {
  return ExtractHost(url.data(), url.size());
}

}  // namespace network
}  // namespace tova

#endif  // TOVA_NETWORK_EXTRACT_HOST_H_
