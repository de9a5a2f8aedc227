// phishing::analysis::SplitUrl: takes a URL text apart in place, by the framework's URL syntax,
// into ranges of that text (scheme, user, password, host, port, path, query, fragment). It
// decodes nothing and changes no letter case. For the special schemes (http, https, ws, wss,
// ftp, file) a backslash reads as a slash, as browsers read it. Stateless; any thread.
#ifndef ENGINE_ANALYSIS_SPLIT_URL_H_
#define ENGINE_ANALYSIS_SPLIT_URL_H_

#include <string_view>

#include "tova/network/url_parts.h"

namespace phishing {
namespace analysis {

using UrlParts = tova::network::UrlParts;

// Every range lies inside `text`, which must outlive the result. Throws
// tova::network::UrlSyntaxError for the malformed shapes.
UrlParts SplitUrl(std::string_view text);

// The text without a leading "URL:" (letters in either case), which page URLs and links may
// carry; a text of 4 bytes or less is kept as it is unless it is exactly that prefix.
std::string_view StripUrlPrefix(std::string_view text);

}  // namespace analysis
}  // namespace phishing

#endif  // ENGINE_ANALYSIS_SPLIT_URL_H_
