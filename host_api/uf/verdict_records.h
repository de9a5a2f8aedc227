// The host's records that sessions and verdict-information providers fill: the session
// verdict (`Verdict`, `Heuristic`) and the verdict details (`VerdictInfo`, `TriggeredItems`,
// `TriggeredItemsMeta`, `HtmlInfo`, `LeafCertificateInfo`). Texts are framework strings and
// lists framework vectors (malloc storage unless the host gives an allocator). A record is
// filled and read by one thread at a time.
#ifndef HOST_API_UF_VERDICT_RECORDS_H_
#define HOST_API_UF_VERDICT_RECORDS_H_

#include <array>
#include <cstdint>

#include "host_api/tova/optional.h"
#include "tova/rtl/basic_string.h"
#include "tova/rtl/vector.h"

namespace uf {
namespace services {
namespace anti_phishing {
namespace heuristic {

// SHA-256 digest.
using Hash = std::array<uint8_t, 32>;

struct Verdict {
  bool phishingDetected = false;
  bool confirmedVerdict = false;
};

struct Heuristic {
  bool silentVerdict = false;
  uint8_t confidence = 0;
  double weight = 0.0;
  tova::string8_t target;
  int64_t dbstamp = 0;
};

// Begins with the five fields of Heuristic.
struct VerdictInfo {
  bool silentVerdict = false;
  uint8_t confidence = 0;
  double weight = 0.0;
  tova::string8_t target;
  int64_t dbstamp = 0;
  tova::string8_t verdict;
  tova::string8_t moduleVersion;
  tova::string8_t dbCommit;
  uint64_t dbTimestamp = 0;
};

struct TriggeredRule {
  bool isSilent = false;
  bool isWhite = false;
  tova::string8_t name;
};

struct TriggeredItems {
  tova::types::vector_t<TriggeredRule> rules;
  tova::types::vector_t<tova::string8_t> matches;
  tova::types::vector_t<Hash> substrings;
  tova::types::vector_t<Hash> silentSubstrings;
};

struct TriggeredItemsMeta {
  tova::types::vector_t<tova::string8_t> attackTypes;
  tova::types::vector_t<tova::string8_t> phishkits;
  tova::types::vector_t<tova::string8_t> targetedOrganizations;
  tova::types::vector_t<tova::string8_t> stolenDataTypes;
};

struct HtmlInfo {
  Hash htmlHash{};
  Hash htmlNormalizedHash{};
  tova::string8_t pageLanguage;
  Hash sashimiFullHash{};
  uint64_t sashimiFullLength = 0;
  Hash sashimiLiteHash{};
  uint64_t sashimiLiteLength = 0;
};

struct SanGroup {
  uint32_t type = 0;
  tova::types::vector_t<tova::string8_t> values;
  uint32_t total = 0;
};

struct LeafCertificateInfo {
  Hash hash{};
  tova::string8_t issuerCn;
  tova::string8_t subjectCn;
  tova::string8_t subjectO;
  tova::types::vector_t<SanGroup> subjectAltNames;
};

using OptionalHtmlInfo = tova::types::optional_t<HtmlInfo>;
using OptionalLeafCertificateInfo = tova::types::optional_t<LeafCertificateInfo>;

}  // namespace heuristic
}  // namespace anti_phishing
}  // namespace services
}  // namespace uf

#endif  // HOST_API_UF_VERDICT_RECORDS_H_
