// Entries of AntiPhishingService that wait for the URL whitelist: each rejects a null
// out-parameter and answers eNotImplemented, writing nothing. Until the whitelist exists, no
// URL is whitelisted; a null or malformed URL is refused as the whitelist refuses it.
#include <stdexcept>

#include "source/component/service/anti_phishing_service_impl.h"
#include "tova/network/extract_host.h"
#include "tova/rtl/result_codes.h"

namespace ostrel {
namespace mardel {

namespace {

template <typename T>
tova::result_code_t NotBuiltYet(T* out) noexcept {
  return out == nullptr ? tova::eInvalidArgument : tova::eNotImplemented;
}

}  // namespace

tova::result_code_t AntiPhishingService::GetDomainIsWhitelisted(const char* /*domain*/,
                                                                bool* isWhite) noexcept {
  return NotBuiltYet(isWhite);
}

tova::result_code_t AntiPhishingService::GetUrlIsWhitelisted(const char* /*url*/,
                                                             bool* isWhite) noexcept {
  return NotBuiltYet(isWhite);
}

bool AntiPhishingService::GetUrlIsWhitelistedImpl(const char* url,
                                                  bool /*checkSkipTrustedDomain*/) {
  if (url == nullptr) throw std::logic_error("null url");
  tova::network::ExtractHost(url);  // throws UrlSyntaxError
  return false;
}

}  // namespace mardel
}  // namespace ostrel
