// ostrel::mardel::HeuristicVerdictInfo: the snapshot of one page's verdict details that the
// HTML session hands out from GetHeuristicVerdictInfo. Create asks a verdict-information
// provider its six questions once and keeps each answer with the provider's code; the getters
// read only that copy and never reach the provider again, so answers stay the same however
// long the host keeps the object. A part the provider did not answer with sOk makes its getters
// return that code with a failed-check line. Read-only after Create: any host thread may call.
#ifndef SOURCE_COMPONENT_HEURISTIC_VERDICT_INFO_H_
#define SOURCE_COMPONENT_HEURISTIC_VERDICT_INFO_H_

#include <cstdint>
#include <memory>

#include "host_api/tova/itracer.h"
#include "host_api/uf/heuristic_verdict_info.h"
#include "host_api/uf/verdict_info_provider.h"
#include "tova/object/ifaces.h"
#include "tova/object/service_providers.h"

namespace ostrel {
namespace mardel {

namespace uf_heuristic = uf::services::anti_phishing::heuristic;

class HeuristicVerdictInfo : public tova::object::Ifaces<uf_heuristic::IHeuristicVerdictInfo>,
                             private tova::TracerProvider {
 public:
  // A new snapshot of `provider` (not null) with one reference for the caller. Throws
  // std::bad_alloc when memory is exhausted; nothing is left behind then.
  static uf_heuristic::IHeuristicVerdictInfo* Create(
      uf_heuristic::IHeuristicVerdictInfoProvider* provider, tova::ITracer* tracer);

  HeuristicVerdictInfo(uf_heuristic::IHeuristicVerdictInfoProvider* provider,
                       tova::ITracer* tracer);
  ~HeuristicVerdictInfo();

  tova::result_code_t GetPhishingDetected(bool* detected) override;
  tova::result_code_t GetSilentVerdict(bool* silent) override;
  tova::result_code_t GetTarget(tova::string8_t* target) override;
  tova::result_code_t GetConfidence(uint8_t* confidence) override;
  tova::result_code_t GetWeight(double* weight) override;
  tova::result_code_t GetDbStamp(int64_t* stamp) override;
  tova::result_code_t GetVerdictName(tova::string8_t* name) override;
  tova::result_code_t GetAttackTypes(uf_heuristic::TextList* types) override;
  tova::result_code_t GetDbCommit(tova::string8_t* commit) override;
  tova::result_code_t GetDbTimestamp(uint64_t* timestamp) override;
  tova::result_code_t GetHtmlHash(uf_heuristic::Hash* hash) override;
  tova::result_code_t GetHtmlNormalizedHash(uf_heuristic::Hash* hash) override;
  tova::result_code_t GetModuleVersion(tova::string8_t* version) override;
  tova::result_code_t GetPageLanguage(tova::string8_t* language) override;
  tova::result_code_t GetPhishkits(uf_heuristic::TextList* phishkits) override;
  tova::result_code_t GetSashimiFullHash(uf_heuristic::Hash* hash) override;
  tova::result_code_t GetSashimiFullLength(uint64_t* length) override;
  tova::result_code_t GetSashimiLiteHash(uf_heuristic::Hash* hash) override;
  tova::result_code_t GetSashimiLiteLength(uint64_t* length) override;
  tova::result_code_t GetSilentSubstrings(uf_heuristic::HashList* digests) override;
  tova::result_code_t GetStolenDataTypes(uf_heuristic::TextList* types) override;
  tova::result_code_t GetSubstrings(uf_heuristic::HashList* digests) override;
  tova::result_code_t GetTargetedOrganizations(uf_heuristic::TextList* organizations) override;
  tova::result_code_t GetTriggeredMatches(uf_heuristic::TextList* matches) override;
  tova::result_code_t GetTriggeredRules(
      tova::types::vector_t<uf_heuristic::TriggeredRule>* rules) override;
  tova::result_code_t GetLeafCertificateHash(uf_heuristic::Hash* hash) override;
  tova::result_code_t GetLeafCertificateIssuerCn(tova::string8_t* name) override;
  tova::result_code_t GetLeafCertificateSubjectCn(tova::string8_t* name) override;
  tova::result_code_t GetLeafCertificateSubjectO(tova::string8_t* name) override;
  tova::result_code_t GetLeafCertificateSan(
      tova::types::vector_t<uf_heuristic::SanEntry>* san) override;

 private:
  struct Impl;

  // The part's code when it is not sOk, after a failed-check line naming `expression`.
  tova::result_code_t FailPart(tova::result_code_t code, const char* expression,
                               int32_t line) const noexcept;

  std::unique_ptr<Impl> m_impl;
};

}  // namespace mardel
}  // namespace ostrel

#endif  // SOURCE_COMPONENT_HEURISTIC_VERDICT_INFO_H_
