// The verdict details of one checked page, handed out by the module's sessions. Each method
// replaces the caller's record (written only on success). Reference counting is atomic. Slots 3
// to 6 may run on any thread; slots 7 and 8 read the page's web data, which has no lock, so the
// host must not call them while another thread uses the same page's session or providers.
#ifndef HOST_API_UF_VERDICT_INFO_PROVIDER_H_
#define HOST_API_UF_VERDICT_INFO_PROVIDER_H_

#include "host_api/tova/iobject.h"
#include "host_api/uf/verdict_records.h"

namespace uf {
namespace services {
namespace anti_phishing {
namespace heuristic {

class IHeuristicVerdictInfoProvider : public tova::IObject {
 public:
  static constexpr tova::iid_t IID = 0xd3fb8948;
  virtual tova::result_code_t GetPhishingDetected(bool* detected) = 0;              // slot 3
  virtual tova::result_code_t GetHeuristicVerdictInfo(VerdictInfo* info) = 0;       // slot 4
  virtual tova::result_code_t GetTriggeredItems(TriggeredItems* items) = 0;         // slot 5
  virtual tova::result_code_t GetTriggeredItemsMeta(TriggeredItemsMeta* meta) = 0;  // slot 6
  // sFalse: the page is not HTML; eNotFound: no web data.
  virtual tova::result_code_t GetHtmlInfo(OptionalHtmlInfo* info) = 0;  // slot 7
  // sFalse: no leaf certificate; eNotFound: no web data.
  virtual tova::result_code_t GetLeafCertInfo(OptionalLeafCertificateInfo* info) = 0;  // slot 8
};

}  // namespace heuristic
}  // namespace anti_phishing
}  // namespace services
}  // namespace uf

#endif  // HOST_API_UF_VERDICT_INFO_PROVIDER_H_
