// ostrel::mardel::HtmlSession: the module's object for one analysed page. The session factory
// makes it with the page's URL, an engine session, the database identity, the response's
// message header and the server's certificate chain; the host (directly or through the HTTP
// session wrapper) appends the body in chunks and then asks for the verdict in one of several
// forms. The session builds the page's web data once, runs the engine check in the mode each
// question needs (1 for the verdict, the provider and the snapshot; 2 in audit mode or else 0
// for the detailed verdict) and keeps the provider of each kind until the next chunk.
//
// Every trace line goes through the session's prefix tracer ("mardel: "). One thread at a time
// (the page's web data has no lock); reference counting is atomic. Made with tova::MakeObject.
#ifndef SOURCE_COMPONENT_HTML_SESSION_H_
#define SOURCE_COMPONENT_HTML_SESSION_H_

#include <cstdint>
#include <memory>
#include <string>

#include "engine/compiler/database_info.h"
#include "engine/mardel_session.h"
#include "host_api/ostrel/html_session.h"
#include "host_api/tova/itracer.h"
#include "host_api/uf/http_message_header.h"
#include "host_api/uf/server_certificate.h"
#include "host_api/uf/verdict_info_provider.h"
#include "source/component/ssl/certificate_chain.h"
#include "tova/object/ifaces.h"
#include "tova/object/object_ptr.h"
#include "tova/object/service_providers.h"
#include "web_analysis/web_data_extractor.h"

namespace ostrel {
namespace mardel {

namespace uf_heuristic = uf::services::anti_phishing::heuristic;

// The first value of the header's "content-type" field taken whole (parameters and letter case
// as received); empty for a null header, no value, or a failing lookup.
std::string GetContentTypeValue(uf_heuristic::IHttpMessageHeader* messageHeader);

class HtmlSession
    : public tova::object::Ifaces<IHtmlSession, IHtmlSession2, IHtmlSession3, detail::IHtmlSession,
                                  detail::IWebDataExtractorFactory>,
      public tova::TracerProvider {
 public:
  // Throws std::logic_error for a null URL and std::bad_alloc when memory is exhausted; no
  // session is made then. The header is read here and not kept; the chain is held and read
  // only when the web data asks for the leaf certificate.
  HtmlSession(const char* url, std::unique_ptr<phishing::IMardelSession> session,
              phishing::DatabaseInfo databaseInfo, uf_heuristic::IHttpMessageHeader* messageHeader,
              uf_heuristic::IServerCertificateChain* certificateChain, bool auditMode,
              tova::ITracer* hostTracer);
  HtmlSession(const HtmlSession&) = delete;
  HtmlSession& operator=(const HtmlSession&) = delete;
  ~HtmlSession();

  // IHtmlSession. A chunk whose end is before its begin, or a null begin with a non-empty
  // range, gives eInvalidArgument and changes nothing.
  tova::result_code_t AddHtmlChunk(const uf_heuristic::HtmlChunk& chunk) override;
  tova::result_code_t GetVerdict(HtmlSessionVerdict* verdict) override;
  tova::result_code_t GetVerdict2(HtmlSessionVerdict2* verdict) override;
  // IHtmlSession2.
  tova::result_code_t GetHeuristicVerdictInfo(uf_heuristic::IHeuristicVerdictInfo** info) override;
  // IHtmlSession3.
  tova::result_code_t GetHeuristicVerdictInfoProvider(
      uf_heuristic::IHeuristicVerdictInfoProvider** provider) override;
  // detail::IHtmlSession.
  tova::result_code_t GetVerdictDetail(HtmlSessionVerdict2* verdict) override;
  // detail::IWebDataExtractorFactory.
  tova::result_code_t CreateWebDataExtractor(detail::IWebDataExtractor** extractor) override;

 private:
  using ProviderPtr = tova::ObjectPtr<uf_heuristic::IHeuristicVerdictInfoProvider>;

  // The page's web data; rebuilt over the whole body when chunks came after it was made.
  std::shared_ptr<web_analysis::WebDataExtractor> GetWebDataExtractor();
  // Runs the engine check in `mode` and makes the provider of its result. What Check throws
  // passes to the caller.
  ProviderPtr CalculateVerdict(uint32_t mode);
  // The mode-1 provider, calculated when there is none.
  const ProviderPtr& VerdictProvider();
  // The same asked through the session's own IHtmlSession3, as the host would ask it; a
  // failure is thrown with its code.
  ProviderPtr AskVerdictProvider();
  // The phishing flag, the statistics in `form` and, when asked for, the silent flag of
  // `provider`; a provider answer other than sOk is thrown with its code.
  using StatisticsForm = tova::string8_t (*)(uf_heuristic::IHeuristicVerdictInfoProvider*);
  static HtmlSessionVerdict2 ReadVerdict(uf_heuristic::IHeuristicVerdictInfoProvider* provider,
                                         bool withSilentFlag, StatisticsForm form);
  // The level-700 statistics line and the level-800 Sashimi lines; their failures are traced
  // and go no further.
  void TraceStatistics(uf_heuristic::IHeuristicVerdictInfoProvider* provider);
  void TraceSashimiHashes(web_analysis::WebDataExtractor& page, bool withTexts);
  void TraceChunk(const uint8_t* begin, size_t size);
  // Whether a new record at `level` would be taken; costs no call into the host.
  bool IsTraceLevelOn(uint32_t level) const noexcept;

  std::shared_ptr<web_analysis::WebDataExtractor> m_webDataExtractor;
  std::string m_html;  // the body, or the bytes appended since the extractor took it over
  std::string m_url;
  std::unique_ptr<phishing::IMardelSession> m_session;
  phishing::DatabaseInfo m_databaseInfo;
  std::string m_contentType;
  std::shared_ptr<phishing::ssl::ICertificateChain> m_certificateChain;  // may be empty
  bool m_auditMode;
  bool m_extractorStale = false;  // chunks arrived after the extractor was made
  ProviderPtr m_provider;
  ProviderPtr m_detailProvider;
  const uint32_t* m_maxLevel;  // the host's live maximum level
};

}  // namespace mardel
}  // namespace ostrel

#endif  // SOURCE_COMPONENT_HTML_SESSION_H_
