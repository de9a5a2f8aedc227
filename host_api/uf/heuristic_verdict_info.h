// The verdict details of one checked page as a fixed snapshot: thirty getters, one value each.
// A getter answers sOk with its out-parameter replaced, sFalse for a value that does not exist
// (a page that is not HTML, no leaf certificate, or an empty text or list where the table says
// so), or the failure code of the part it reads; on anything but sOk the out-parameter is left
// as it was. The snapshot never changes, so any host thread may call at any time; reference
// counting is atomic.
#ifndef HOST_API_UF_HEURISTIC_VERDICT_INFO_H_
#define HOST_API_UF_HEURISTIC_VERDICT_INFO_H_

#include <cstdint>

#include "host_api/tova/iobject.h"
#include "host_api/uf/verdict_records.h"
#include "tova/rtl/basic_string.h"
#include "tova/rtl/vector.h"

namespace uf {
namespace services {
namespace anti_phishing {
namespace heuristic {

// One group of the leaf certificate's subject alternative names.
struct SanEntry {
  tova::string8_t type;                           // "dns", "email", "ip", ...
  tova::types::vector_t<tova::string8_t> values;  // at most 10
  uint32_t total = 0;                             // values the group has before the cut
};

using TextList = tova::types::vector_t<tova::string8_t>;
using HashList = tova::types::vector_t<Hash>;

class IHeuristicVerdictInfo : public tova::IObject {
 public:
  static constexpr tova::iid_t IID = 0x7067bfd4;
  virtual tova::result_code_t GetPhishingDetected(bool* detected) = 0;                // 3
  virtual tova::result_code_t GetSilentVerdict(bool* silent) = 0;                     // 4
  virtual tova::result_code_t GetTarget(tova::string8_t* target) = 0;                 // 5
  virtual tova::result_code_t GetConfidence(uint8_t* confidence) = 0;                 // 6
  virtual tova::result_code_t GetWeight(double* weight) = 0;                          // 7
  virtual tova::result_code_t GetDbStamp(int64_t* stamp) = 0;                         // 8
  virtual tova::result_code_t GetVerdictName(tova::string8_t* name) = 0;              // 9
  virtual tova::result_code_t GetAttackTypes(TextList* types) = 0;                    // 10
  virtual tova::result_code_t GetDbCommit(tova::string8_t* commit) = 0;               // 11
  virtual tova::result_code_t GetDbTimestamp(uint64_t* timestamp) = 0;                // 12
  virtual tova::result_code_t GetHtmlHash(Hash* hash) = 0;                            // 13
  virtual tova::result_code_t GetHtmlNormalizedHash(Hash* hash) = 0;                  // 14
  virtual tova::result_code_t GetModuleVersion(tova::string8_t* version) = 0;         // 15
  virtual tova::result_code_t GetPageLanguage(tova::string8_t* language) = 0;         // 16
  virtual tova::result_code_t GetPhishkits(TextList* phishkits) = 0;                  // 17
  virtual tova::result_code_t GetSashimiFullHash(Hash* hash) = 0;                     // 18
  virtual tova::result_code_t GetSashimiFullLength(uint64_t* length) = 0;             // 19
  virtual tova::result_code_t GetSashimiLiteHash(Hash* hash) = 0;                     // 20
  virtual tova::result_code_t GetSashimiLiteLength(uint64_t* length) = 0;             // 21
  virtual tova::result_code_t GetSilentSubstrings(HashList* digests) = 0;             // 22
  virtual tova::result_code_t GetStolenDataTypes(TextList* types) = 0;                // 23
  virtual tova::result_code_t GetSubstrings(HashList* digests) = 0;                   // 24
  virtual tova::result_code_t GetTargetedOrganizations(TextList* organizations) = 0;  // 25
  virtual tova::result_code_t GetTriggeredMatches(TextList* matches) = 0;             // 26
  virtual tova::result_code_t GetTriggeredRules(
      tova::types::vector_t<TriggeredRule>* rules) = 0;                                // 27
  virtual tova::result_code_t GetLeafCertificateHash(Hash* hash) = 0;                  // 28
  virtual tova::result_code_t GetLeafCertificateIssuerCn(tova::string8_t* name) = 0;   // 29
  virtual tova::result_code_t GetLeafCertificateSubjectCn(tova::string8_t* name) = 0;  // 30
  virtual tova::result_code_t GetLeafCertificateSubjectO(tova::string8_t* name) = 0;   // 31
  virtual tova::result_code_t GetLeafCertificateSan(
      tova::types::vector_t<SanEntry>* san) = 0;  // 32
};

}  // namespace heuristic
}  // namespace anti_phishing
}  // namespace services
}  // namespace uf

#endif  // HOST_API_UF_HEURISTIC_VERDICT_INFO_H_
