// The null sessions: objects that answer clean without looking at anything.
// - NopHttpSessionMardel: the HTTP session handed out for a whitelisted page.
// - NopMailSessionMardel: the module's only mail session.
// - NopHeuristicVerdictInfoProviderMardel: the verdict details of the null HTTP session.
// Each holds one reference to the tracer it was made with and writes one level-700 line per
// call (the provider's GetPhishingDetected none). Made with tova::MakeObject; any host thread
// may call them, the tracer being the only thing they share.
#ifndef SOURCE_COMPONENT_SERVICE_NOP_SESSIONS_H_
#define SOURCE_COMPONENT_SERVICE_NOP_SESSIONS_H_

#include "host_api/tova/itracer.h"
#include "host_api/uf/sessions.h"
#include "host_api/uf/verdict_info_provider.h"
#include "tova/object/ifaces.h"
#include "tova/object/service_providers.h"

namespace ostrel {
namespace mardel {

namespace uf_heuristic = uf::services::anti_phishing::heuristic;

class NopHeuristicVerdictInfoProviderMardel
    : public tova::object::Ifaces<uf_heuristic::IHeuristicVerdictInfoProvider>,
      public tova::TracerProvider {
 public:
  explicit NopHeuristicVerdictInfoProviderMardel(tova::ITracer* tracer) noexcept
      : tova::TracerProvider(tracer) {}

  tova::result_code_t GetPhishingDetected(bool* detected) override;
  tova::result_code_t GetHeuristicVerdictInfo(uf_heuristic::VerdictInfo* info) override;
  tova::result_code_t GetTriggeredItems(uf_heuristic::TriggeredItems* items) override;
  tova::result_code_t GetTriggeredItemsMeta(uf_heuristic::TriggeredItemsMeta* meta) override;
  tova::result_code_t GetHtmlInfo(uf_heuristic::OptionalHtmlInfo* info) override;
  tova::result_code_t GetLeafCertInfo(uf_heuristic::OptionalLeafCertificateInfo* info) override;
};

class NopHttpSessionMardel
    : public tova::object::Ifaces<uf_heuristic::IHttpSession, uf_heuristic::IHttpSession3>,
      public tova::TracerProvider {
 public:
  explicit NopHttpSessionMardel(tova::ITracer* tracer) noexcept : tova::TracerProvider(tracer) {}

  tova::result_code_t AppendHtml(const uf_heuristic::HtmlChunk& chunk) override;
  tova::result_code_t GetVerdict(uf_heuristic::Verdict* verdict) override;
  tova::result_code_t GetHeuristicVerdictInfo(uf_heuristic::Heuristic* heuristic) override;
  // A new null provider on every call; eOutOfMemory when it cannot be made.
  tova::result_code_t GetHeuristicVerdictInfoProvider(
      uf_heuristic::IHeuristicVerdictInfoProvider** provider) override;
};

class NopMailSessionMardel : public tova::object::Ifaces<uf_heuristic::IMailSession>,
                             public tova::TracerProvider {
 public:
  explicit NopMailSessionMardel(tova::ITracer* tracer) noexcept : tova::TracerProvider(tracer) {}

  tova::result_code_t AddText(const char* text, size_t size) override;
  tova::result_code_t AddImage(const uint8_t* data, size_t size) override;
  tova::result_code_t AddAttachment(const char* name, const uint8_t* data, size_t size) override;
  tova::result_code_t AddUrl(const char* url) override;
  tova::result_code_t SetObjectOrigin(uint32_t origin) override;
  tova::result_code_t SetMessageSubject(const char* subject) override;
  tova::result_code_t GetVerdict(uf_heuristic::Verdict* verdict) override;
  tova::result_code_t GetHeuristicVerdictInfo(uf_heuristic::Heuristic* heuristic) override;
  tova::result_code_t SetMessageId(const char* id) override;
  tova::result_code_t AddMessageHeader(const char* name, const char* value) override;
};

}  // namespace mardel
}  // namespace ostrel

#endif  // SOURCE_COMPONENT_SERVICE_NOP_SESSIONS_H_
