// Content type of a page body: HTML, script or neither. A header naming JavaScript or HTML
// decides; otherwise the start of the line-normalised page text is searched for typical HTML
// tags. Free functions without state of their own (one pattern built once); any thread.
#ifndef WEB_ANALYSIS_CONTENT_TYPE_H_
#define WEB_ANALYSIS_CONTENT_TYPE_H_

#include <cstddef>
#include <cstdint>

namespace web_analysis {

enum class ContentType : uint32_t {
  HTML = 0,
  JavaScript = 1,
  Unknown = 2,
};

// "HTML", "JavaScript", and "Unknown" for every other value.
const char* ContentTypeToString(ContentType type);

// True for exactly "text/javascript" or "application/javascript" (no parameters, case counts).
bool IsJavaScriptMimeType(const char* text, size_t length);

// True when the media type of a content-type value is "text/html" or "application/xhtml+xml",
// in any letter case, with or without parameters.
bool IsHtmlMimeType(const char* text, size_t length);

// Whether the first 10240 bytes, with comments and white-space runs folded to one space and cut
// to 256 bytes, hold an HTML marker tag. One pass over the window.
bool IsHtmlContent(const char* text, size_t length);

}  // namespace web_analysis

#endif  // WEB_ANALYSIS_CONTENT_TYPE_H_
