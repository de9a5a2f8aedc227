// The two parts of a content-type header value that the engine reads: the media type
// ("type/subtype") and its charset parameter, parsed as browsers parse a MIME type but without
// refusing a value whose characters are not tokens. Free function without state; any thread.
#ifndef WEB_ANALYSIS_MEDIA_TYPE_H_
#define WEB_ANALYSIS_MEDIA_TYPE_H_

#include <string>
#include <string_view>

namespace web_analysis {

struct MediaType {
  std::string essence;  // lower-case "type/subtype", blanks trimmed; "" for an empty value
  std::string charset;  // the first charset parameter, unquoted, lower case, blanks trimmed
};

// "Text/HTML ; Charset=\"UTF-16\"" gives "text/html" and "utf-16".
MediaType ParseMediaType(std::string_view value);

}  // namespace web_analysis

#endif  // WEB_ANALYSIS_MEDIA_TYPE_H_
