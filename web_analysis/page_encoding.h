// The page text that every item but the body and its digest reads: the body decoded as a browser
// decodes it. A UTF-8 byte-order mark is dropped; a UTF-16 byte-order mark (FF FE little
// endian, FE FF big endian) or, without a mark, a UTF-16 charset named by the content-type
// value makes the body UTF-16, converted to UTF-8 (unpaired surrogates and an odd last byte
// become U+FFFD). Any other body is read as its bytes. Free function without state; any thread.
#ifndef WEB_ANALYSIS_PAGE_ENCODING_H_
#define WEB_ANALYSIS_PAGE_ENCODING_H_

#include <optional>
#include <string>
#include <string_view>

namespace web_analysis {

// The decoded text, or nullopt when it is the body's bytes unchanged.
std::optional<std::string> DecodePageText(std::string_view body, std::string_view contentType);

}  // namespace web_analysis

#endif  // WEB_ANALYSIS_PAGE_ENCODING_H_
