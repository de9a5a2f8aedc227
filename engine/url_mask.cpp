#include "engine/url_mask.h"

#include "utils/uri.h"

namespace phishing {

std::string MaskUrlPassword(std::string_view url) {
  // The authority's "@" is one of the URL's own bytes: without one there is nothing to mask, and
  // the URL need not be parsed.
  if (url.find('@') == std::string_view::npos) return std::string(url);
  // "blob:" prefixes, however many, wrap the URL that is masked.
  constexpr std::string_view kBlob = "blob:";
  size_t inner = 0;
  while (url.substr(inner, kBlob.size()) == kBlob) inner += kBlob.size();
  const Network::Uri record(url.substr(inner));
  std::string masked(url);
  if (!record.HasScheme()) return masked;
  const std::string_view authority = record.GetAuthority();
  const size_t at = authority.rfind('@');
  if (at == std::string_view::npos) return masked;
  const size_t colon = authority.substr(0, at).find(':');
  if (colon == std::string_view::npos) return masked;
  const size_t start = inner + static_cast<size_t>(authority.data() - record.GetUrl().data());
  masked.replace(start + colon + 1, at - colon - 1, "***");
  return masked;
}

}  // namespace phishing
