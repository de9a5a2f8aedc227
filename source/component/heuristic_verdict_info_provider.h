// ostrel::mardel::HeuristicVerdictInfoProvider: the verdict details of one checked page for the
// host. Made by the HTML session after each engine check from a copy of the check result, the
// engine's database identity and (when the session decides so) the page's web data; every call
// builds its record anew, from the substring digests computed once when it is made. Slots 3 to 6
// read only the copies and may run on any thread; slots 7 and 8 read the page's lock-free web data
// extractor, so they must not run while another thread uses the same page's session or providers.
// Made with tova::MakeObject.
#ifndef SOURCE_COMPONENT_HEURISTIC_VERDICT_INFO_PROVIDER_H_
#define SOURCE_COMPONENT_HEURISTIC_VERDICT_INFO_PROVIDER_H_

#include <map>
#include <memory>
#include <set>
#include <string>

#include "engine/check_result.h"
#include "engine/compiler/database_info.h"
#include "host_api/tova/itracer.h"
#include "host_api/uf/verdict_info_provider.h"
#include "tova/object/ifaces.h"
#include "tova/object/service_providers.h"
#include "web_analysis/web_data_extractor.h"

namespace ostrel {
namespace mardel {

namespace uf_heuristic = uf::services::anti_phishing::heuristic;

class HeuristicVerdictInfoProvider
    : public tova::object::Ifaces<uf_heuristic::IHeuristicVerdictInfoProvider>,
      private tova::TracerProvider {
 public:
  // Takes one reference to `tracer` (may be null); `webData` may be empty (slots 7 and 8 then
  // answer eNotFound). Copying the result and its digests may throw std::bad_alloc.
  HeuristicVerdictInfoProvider(const phishing::CheckResult& result,
                               const phishing::DatabaseInfo& databaseInfo,
                               std::shared_ptr<web_analysis::WebDataExtractor> webData,
                               tova::ITracer* tracer);

  // A null out-parameter gives eInvalidArgument everywhere.
  tova::result_code_t GetPhishingDetected(bool* detected) override;
  tova::result_code_t GetHeuristicVerdictInfo(uf_heuristic::VerdictInfo* info) override;
  tova::result_code_t GetTriggeredItems(uf_heuristic::TriggeredItems* items) override;
  tova::result_code_t GetTriggeredItemsMeta(uf_heuristic::TriggeredItemsMeta* meta) override;
  // sFalse for a page that is not HTML, eNotFound without web data.
  tova::result_code_t GetHtmlInfo(uf_heuristic::OptionalHtmlInfo* info) override;
  // sFalse when the page has no leaf certificate, eNotFound without web data.
  tova::result_code_t GetLeafCertInfo(uf_heuristic::OptionalLeafCertificateInfo* info) override;

 private:
  uf_heuristic::HtmlInfo ReadHtmlInfo();
  uf_heuristic::LeafCertificateInfo ReadLeafCertificateInfo();

  const phishing::CheckResult m_checkResult;
  // The digests of the triggered and the silent substrings: the host may ask for the record,
  // and the statistics JSON be written, more than once.
  const tova::types::vector_t<uf_heuristic::Hash> m_substringDigests;
  const tova::types::vector_t<uf_heuristic::Hash> m_silentSubstringDigests;
  const phishing::DatabaseInfo m_databaseInfo;
  const std::shared_ptr<web_analysis::WebDataExtractor> m_webDataExtractor;
};

// The texts in the set's order.
tova::types::vector_t<tova::string8_t> SetToStringList(const std::set<std::string>& texts);

// SHA-256 of every text under "matchHasSubstringsNormalized", in the set's order; empty without
// that key.
tova::types::vector_t<uf_heuristic::Hash> MakeSubstringDigests(
    const std::map<std::string, std::set<std::string>>& items);

}  // namespace mardel
}  // namespace ostrel

#endif  // SOURCE_COMPONENT_HEURISTIC_VERDICT_INFO_PROVIDER_H_
