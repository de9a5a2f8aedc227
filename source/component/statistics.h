// The statistics JSON of a verdict: the compact text the module hands the host with a verdict,
// written only from the page's verdict-information provider. The verdict form names the
// verdict, the database, the triggered rules and items with their metadata and the page's HTML
// digests; the detailed form adds the leaf certificate. Members come out sorted by name, the
// text as the jsoncpp writer of engine/compiler/json_writer.h writes the same value.
// Stateless: any thread may call these, under the provider's own threading rules. Everything
// throws on failure (tova::CheckResultFailedException, tova::CheckFailedException,
// std::bad_alloc); the callers catch.
#ifndef SOURCE_COMPONENT_STATISTICS_H_
#define SOURCE_COMPONENT_STATISTICS_H_

#include <json/value.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "host_api/uf/verdict_info_provider.h"
#include "tova/rtl/basic_string.h"
#include "tova/rtl/vector.h"

namespace ostrel {
namespace mardel {
namespace statistics {

namespace uf_heuristic = uf::services::anti_phishing::heuristic;

tova::string8_t BuildVerdictJson(uf_heuristic::IHeuristicVerdictInfoProvider* provider);
tova::string8_t BuildDetailJson(uf_heuristic::IHeuristicVerdictInfoProvider* provider);

// The text as a JSON string, NUL bytes included. Each ill-formed UTF-8 sequence (its maximal
// part) becomes U+FFFD, so the writer neither loses a neighbouring byte nor emits bad escapes;
// well-formed texts are kept byte for byte.
Json::Value StringToJson(const tova::string8_t& text);
// Appends `text` as a quoted JSON string, exactly as WriteJson writes StringToJson(text): quote,
// backslash, BS, FF, LF, CR and TAB as two-character escapes, other controls and every code point
// above U+007F as lower-case \uXXXX (a surrogate pair above U+FFFF), U+FFFD for each
// ill-formed sequence.
void AppendJsonString(std::string_view text, std::string& out);

// "other", "email", "dns", "x400", "directory", "edi_party", "uri", "ip", "rid" for 0 to 8;
// any other kind throws tova::CheckFailedException "Unknown SAN type".
const char* SanKindToString(uint32_t kind);

}  // namespace statistics
}  // namespace mardel
}  // namespace ostrel

#endif  // SOURCE_COMPONENT_STATISTICS_H_
