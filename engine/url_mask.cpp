#include "engine/url_mask.h"

namespace phishing {

std::string MaskUrlPassword(std::string_view url) {
  std::string masked(url);
  const size_t separator = url.find("://");
  if (separator == std::string_view::npos) return masked;
  const size_t start = separator + 3;
  const std::string_view authority = url.substr(start, url.find_first_of("/?#", start) - start);
  const size_t at = authority.rfind('@');
  if (at == std::string_view::npos) return masked;
  const size_t colon = authority.substr(0, at).find(':');
  if (colon == std::string_view::npos) return masked;
  masked.replace(start + colon + 1, at - colon - 1, "***");
  return masked;
}

}  // namespace phishing
