// The URL and domain whitelist of AntiPhishingService: private hosts, the cached answers of
// the trusted matches, the engine's trusted-domain, trusted-URL and skip matches.
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/url_mask.h"
#include "source/component/service/anti_phishing_service_impl.h"
#include "source/component/service/trace_line.h"
#include "tova/network/extract_host.h"
#include "tova/network/ip_address.h"
#include "tova/rtl/error_handling/check_exceptions.h"
#include "tova/rtl/error_handling/manage_exception.h"
#include "tova/rtl/result_codes.h"
#include "tova/trace/trace_check.h"
#include "tova/trace/trace_record.h"

namespace ostrel {
namespace mardel {

namespace {

using detail::CheckedFeature;
using detail::IFeatureChecker;
using tova::trace::kLevelCall;

constexpr char kSourceFile[] = "source/component/service/anti_phishing_service_impl";

// The text of a host argument; a null pointer is rejected as std::string rejects it.
std::string ArgumentText(const char* text) {
  if (text == nullptr) throw std::logic_error("basic_string: construction from null is not valid");
  return std::string(text);
}

const char* TracedText(const char* text) { return text == nullptr ? "(null)" : text; }

// Whether `feature` holds for `url`; a failed check counts as no match and clears *answered
// (when given).
bool Holds(IFeatureChecker* checker, const char* url, CheckedFeature feature,
           bool* answered = nullptr) {
  bool matched = false;
  if (checker->CheckFeature(url, feature, &matched) < 0 && answered != nullptr) *answered = false;
  return matched;
}

}  // namespace

#define TRACE_CHECK_FAILED(expression) \
  tova::trace::TraceCheckFailed(GetTracer(), {kSourceFile, __LINE__, expression, "bool"}, nullptr)

tova::ObjectPtr<IFeatureChecker> AntiPhishingService::FeatureChecker(ISessionFactory3* factory) {
  tova::ObjectPtr<IFeatureChecker> checker;
  tova::result_code_t result = factory->QueryInterface(IFeatureChecker::IID, checker.put_void());
  if (result < 0) {
    throw tova::CheckResultFailedException(
        {kSourceFile, __LINE__}, "m_sessionFactory.QueryInterface(checker.Ref())", result);
  }
  return checker;
}

tova::result_code_t AntiPhishingService::GetDomainIsWhitelisted(const char* domain,
                                                                bool* isWhite) noexcept {
  try {
    TraceLine(GetTracer(), kLevelCall)
        << "Checking whitelisted for domain \"" << TracedText(domain) << "\"";
    if (isWhite == nullptr) {
      TRACE_CHECK_FAILED("!!isWhite");
      return tova::eInvalidArgument;
    }
    tova::result_code_t forwarded = tova::sOk;
    if (ForwardQuestion(&uf_heuristic::IAntiPhishingService::GetDomainIsWhitelisted, domain,
                        isWhite, &forwarded)) {
      return forwarded;
    }
    const std::string text = ArgumentText(domain);
    // A domain may carry a port; it is not a URL, so no host extraction.
    if (tova::network::IsPrivateAddress(text)) {
      *isWhite = true;
      TraceLine(GetTracer(), kLevelCall)
          << "Whitelisted due to private ip address (" << std::string_view(text) << ")";
      return tova::sOk;
    }
    tova::ObjectPtr<ISessionFactory3> factory = SessionFactory();
    if (!factory) {
      // A newer instance may have taken over (and taken the factory) since the check above.
      if (ForwardQuestion(&uf_heuristic::IAntiPhishingService::GetDomainIsWhitelisted, domain,
                          isWhite, &forwarded)) {
        return forwarded;
      }
      TRACE_CHECK_FAILED("!!m_sessionFactory");
      return tova::eUnexpected;
    }
    tova::ObjectPtr<IFeatureChecker> checker = FeatureChecker(factory.get());
    const bool white = Holds(checker.get(), text.c_str(), detail::TrustedDomain);
    *isWhite = white;
    TraceLine(GetTracer(), kLevelCall)
        << "Whitelisted for domain " << std::string_view(text) << " : " << Digit{white};
    return tova::sOk;
  } catch (...) {
    return tova::ManageException(GetTracer(), nullptr);
  }
}

tova::result_code_t AntiPhishingService::GetUrlIsWhitelisted(const char* url,
                                                             bool* isWhite) noexcept {
  try {
    const std::string masked = url == nullptr ? std::string() : phishing::MaskUrlPassword(url);
    TraceLine(GetTracer(), kLevelCall)
        << "Checking whitelisted for url \""
        << (url == nullptr ? std::string_view("(null)") : std::string_view(masked)) << "\"";
    if (isWhite == nullptr) {
      TRACE_CHECK_FAILED("!!isWhite");
      return tova::eInvalidArgument;
    }
    tova::result_code_t forwarded = tova::sOk;
    if (ForwardQuestion(&uf_heuristic::IAntiPhishingService::GetUrlIsWhitelisted, url, isWhite,
                        &forwarded)) {
      return forwarded;
    }
    bool white = false;
    tova::result_code_t result = GetUrlIsWhitelistedImpl(url, true, &white);
    // Without a session factory: a newer instance may have taken over since the check above.
    if (result == tova::eUnexpected &&
        ForwardQuestion(&uf_heuristic::IAntiPhishingService::GetUrlIsWhitelisted, url, isWhite,
                        &forwarded)) {
      return forwarded;
    }
    if (result < 0) return result;
    *isWhite = white;
    TraceLine(GetTracer(), kLevelCall) << "GetUrlIsWhitelistedImpl isWhite: " << Digit{white};
    return tova::sOk;
  } catch (...) {
    return tova::ManageException(GetTracer(), nullptr);
  }
}

// The cache holds the answer of the trusted matches only: a private host answers before it is
// consulted for a store, and the skip rule runs after the store.
tova::result_code_t AntiPhishingService::GetUrlIsWhitelistedImpl(const char* url,
                                                                 bool checkSkipTrustedDomain,
                                                                 bool* isWhite) {
  const std::string text = ArgumentText(url);
  const std::string masked = phishing::MaskUrlPassword(text);

  bool cached = false;
  uint64_t generation = 0;
  const bool hit = m_whitelistCache.Lookup(text, &cached, &generation);
  if (hit && !(checkSkipTrustedDomain && cached)) {
    TraceLine(GetTracer(), kLevelCall)
        << "Whitelisted cache hit for url " << std::string_view(masked) << " : " << Digit{cached};
    *isWhite = cached;
    return tova::sOk;
  }

  const std::string_view host = tova::network::ExtractHost(text);
  if (tova::network::IsPrivateAddress(host)) {
    TraceLine(GetTracer(), kLevelCall)
        << "Whitelisted due to private ip address for url " << std::string_view(masked);
    *isWhite = true;
    return tova::sOk;
  }

  tova::ObjectPtr<ISessionFactory3> factory = SessionFactory();
  if (!factory) {
    TRACE_CHECK_FAILED("!!m_sessionFactory");
    return tova::eUnexpected;
  }
  tova::ObjectPtr<IFeatureChecker> checker = FeatureChecker(factory.get());

  // A hit here is a cached true: only the skip rule is asked again.
  bool white = hit;
  bool answered = true;
  if (!hit) {
    white = Holds(checker.get(), text.c_str(), detail::TrustedDomain, &answered) ||
            Holds(checker.get(), text.c_str(), detail::TrustedUrl, &answered);
  }
  TraceLine(GetTracer(), kLevelCall)
      << "Whitelisted for url " << std::string_view(masked) << " : " << Digit{white};
  // A failed question (no engine yet) must not stay cached until the next update.
  if (answered) m_whitelistCache.Store(text, white, generation);

  if (checkSkipTrustedDomain && white &&
      Holds(checker.get(), text.c_str(), detail::SkipTrustedDomain)) {
    TraceLine(GetTracer(), kLevelCall)
        << "Skipping whitelist due to match SkipTrustedDomain for url " << std::string_view(masked);
    white = false;
  }
  *isWhite = white;
  return tova::sOk;
}

}  // namespace mardel
}  // namespace ostrel
