// ostrel::mardel::HttpSessionMardel: the HTTP session the host receives for a page that is
// analysed. It holds the HTML session the session factory made and translates the host's
// IHttpSession and IHttpSession3 into calls on it and on the verdict-information provider it
// hands out: page chunks go through unchanged, the provider's answers become the host's Verdict
// and Heuristic records. One host thread at a time (the HTML session's rule); reference counting
// is atomic. Made with tova::MakeObject by the anti-phishing service.
#ifndef SOURCE_COMPONENT_SERVICE_HTTP_SESSION_MARDEL_IMPL_H_
#define SOURCE_COMPONENT_SERVICE_HTTP_SESSION_MARDEL_IMPL_H_

#include "host_api/ostrel/html_session.h"
#include "host_api/tova/iservice_locator.h"
#include "host_api/uf/sessions.h"
#include "tova/object/ifaces.h"
#include "tova/object/object_ptr.h"
#include "tova/object/service_providers.h"

namespace ostrel {
namespace mardel {

namespace uf_heuristic = uf::services::anti_phishing::heuristic;

class TraceLine;

class HttpSessionMardel
    : public tova::object::Ifaces<uf_heuristic::IHttpSession, uf_heuristic::IHttpSession3>,
      public tova::AllocatorProvider,
      public tova::TracerProvider,
      public tova::ServiceLocatorProvider {
 public:
  // Throws tova::GetInterfaceException when the locator lacks the allocator or the tracer, and
  // tova::CheckFailedException "mardel session must be not empty" for a null session; nothing
  // is kept then.
  HttpSessionMardel(tova::IServiceLocator* locator, IHtmlSession* session);
  HttpSessionMardel(const HttpSessionMardel&) = delete;
  HttpSessionMardel& operator=(const HttpSessionMardel&) = delete;
  ~HttpSessionMardel();

  // IHttpSession and IHttpSession3. A chunk whose end is before its begin, or a null begin with
  // a non-empty range, gives eInvalidArgument and is not passed on.
  tova::result_code_t AppendHtml(const uf_heuristic::HtmlChunk& chunk) override;
  // confirmedVerdict is always false.
  tova::result_code_t GetVerdict(uf_heuristic::Verdict* verdict) override;
  // IHttpSession: the provider's record with the verdict-form statistics JSON as `target`.
  tova::result_code_t GetHeuristicVerdictInfo(uf_heuristic::Heuristic* heuristic) override;
  // IHttpSession3: the HTML session's provider, one reference.
  tova::result_code_t GetHeuristicVerdictInfoProvider(
      uf_heuristic::IHeuristicVerdictInfoProvider** provider) override;

  // Appends "Heuristic { ... }" to `line`.
  static void TraceHeuristic(TraceLine& line, const uf_heuristic::Heuristic& heuristic);

 private:
  using ProviderPtr = tova::ObjectPtr<uf_heuristic::IHeuristicVerdictInfoProvider>;

  // The HTML session's provider; a failure throws (see the .cpp).
  ProviderPtr VerdictProvider();

  tova::ObjectPtr<IHtmlSession> m_session;  // never null
};

}  // namespace mardel
}  // namespace ostrel

#endif  // SOURCE_COMPONENT_SERVICE_HTTP_SESSION_MARDEL_IMPL_H_
