// The statistics JSON of a verdict: the compact text the module hands the host with a verdict,
// written only from the page's verdict-information provider. The verdict form names the
// verdict, the database, the triggered rules and items with their metadata and the page's HTML
// digests; the detailed form adds the leaf certificate. Members come out sorted by name.
// Stateless: any thread may call these, under the provider's own threading rules. Everything
// throws on failure (tova::CheckResultFailedException, tova::CheckFailedException,
// std::bad_alloc); the callers catch.
#ifndef SOURCE_COMPONENT_STATISTICS_H_
#define SOURCE_COMPONENT_STATISTICS_H_

#include <json/value.h>

#include <cstdint>

#include "host_api/uf/verdict_info_provider.h"
#include "tova/rtl/basic_string.h"
#include "tova/rtl/vector.h"

namespace ostrel {
namespace mardel {
namespace statistics {

namespace uf_heuristic = uf::services::anti_phishing::heuristic;

tova::string8_t BuildVerdictJson(uf_heuristic::IHeuristicVerdictInfoProvider* provider);
tova::string8_t BuildDetailJson(uf_heuristic::IHeuristicVerdictInfoProvider* provider);

// The twelve members always present, from slots 4, 5 and 6.
void WriteVerdictPart(Json::Value& object, uf_heuristic::IHeuristicVerdictInfoProvider* provider);
// The HTML digests, from slot 7, when it answers sOk with a record.
void WriteHtmlPart(Json::Value& object, uf_heuristic::IHeuristicVerdictInfoProvider* provider);

// The text as a JSON string, NUL bytes included. Each ill-formed UTF-8 sequence (its maximal
// part) becomes U+FFFD, so the writer neither loses a neighbouring byte nor emits bad escapes;
// well-formed texts are kept byte for byte.
Json::Value StringToJson(const tova::string8_t& text);
Json::Value StringListToJson(const tova::types::vector_t<tova::string8_t>& texts);
// The member names of these are kept by address, not copied: pass string literals.
// Sets the member only when the text is not empty.
void SetNonEmptyString(Json::Value& object, const char* key, const tova::string8_t& text);
// Always sets the member: the first 8 hexadecimal digits of each hash.
void WriteHashPrefixList(Json::Value& object, const char* key,
                         const tova::types::vector_t<uf_heuristic::Hash>& hashes);
// 64 lower-case hexadecimal digits.
Json::Value HashToJson(const uf_heuristic::Hash& hash);

// "other", "email", "dns", "x400", "directory", "edi_party", "uri", "ip", "rid" for 0 to 8;
// any other kind throws tova::CheckFailedException "Unknown SAN type".
const char* SanKindToString(uint32_t kind);

}  // namespace statistics
}  // namespace mardel
}  // namespace ostrel

#endif  // SOURCE_COMPONENT_STATISTICS_H_
