// The HTML session of one page as the module's HTTP session wrapper and the host's side see
// it: the body arrives in chunks (`IHtmlSession::AddHtmlChunk`), then the verdict is asked in
// one of several forms: the verdict with its statistics JSON, a snapshot of the verdict
// details, the verdict-information provider, the detailed verdict, or the page's web data.
// One session is used by one thread at a time; reference counting is atomic.
#ifndef HOST_API_OSTREL_HTML_SESSION_H_
#define HOST_API_OSTREL_HTML_SESSION_H_

#include "host_api/ostrel/web_data_extractor.h"
#include "host_api/tova/iobject.h"
#include "host_api/uf/heuristic_verdict_info.h"
#include "host_api/uf/sessions.h"
#include "host_api/uf/verdict_info_provider.h"
#include "tova/rtl/basic_string.h"

namespace ostrel {
namespace mardel {

// Out of IHtmlSession::GetVerdict.
struct HtmlSessionVerdict {
  bool phishingDetected = false;
  tova::string8_t statistics;  // the verdict statistics JSON
};

// Out of IHtmlSession::GetVerdict2 and detail::IHtmlSession::GetVerdictDetail.
struct HtmlSessionVerdict2 {
  bool phishingDetected = false;
  tova::string8_t statistics;  // verdict JSON, or the detailed JSON of GetVerdictDetail
  bool silentVerdict = false;
};

class IHtmlSession : public tova::IObject {
 public:
  static constexpr tova::iid_t IID = 0x3bb9a07f;
  // [begin, end): both null, or begin not after end.
  virtual tova::result_code_t AddHtmlChunk(
      const uf::services::anti_phishing::heuristic::HtmlChunk& chunk) = 0;    // slot 3
  virtual tova::result_code_t GetVerdict(HtmlSessionVerdict* verdict) = 0;    // slot 4
  virtual tova::result_code_t GetVerdict2(HtmlSessionVerdict2* verdict) = 0;  // slot 5
};

class IHtmlSession2 : public tova::IObject {
 public:
  static constexpr tova::iid_t IID = 0xda546b00;
  // A new snapshot with one reference on every call.
  virtual tova::result_code_t GetHeuristicVerdictInfo(
      uf::services::anti_phishing::heuristic::IHeuristicVerdictInfo** info) = 0;  // slot 3
};

class IHtmlSession3 : public tova::IObject {
 public:
  static constexpr tova::iid_t IID = 0xad535b96;
  // The page's provider with one more reference; the verdict is computed on first use.
  virtual tova::result_code_t GetHeuristicVerdictInfoProvider(
      uf::services::anti_phishing::heuristic::IHeuristicVerdictInfoProvider** provider) = 0;  // 3
};

namespace detail {

class IHtmlSession : public tova::IObject {
 public:
  static constexpr tova::iid_t IID = 0xe10f5dc6;
  // The verdict of the detailed check, with the detailed statistics JSON.
  virtual tova::result_code_t GetVerdictDetail(HtmlSessionVerdict2* verdict) = 0;  // slot 3
};

class IWebDataExtractorFactory : public tova::IObject {
 public:
  static constexpr tova::iid_t IID = 0xf35d92d8;
  // A new object over the page's web data with one reference.
  virtual tova::result_code_t CreateWebDataExtractor(IWebDataExtractor** extractor) = 0;  // 3
};

}  // namespace detail
}  // namespace mardel
}  // namespace ostrel

#endif  // HOST_API_OSTREL_HTML_SESSION_H_
