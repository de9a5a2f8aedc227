// MaskUrlPassword: the form in which a page URL goes into trace and error texts. A password in
// the URL's user information never reaches the host's log; lookups and cache keys keep the URL
// as received. Pure function; any thread.
#ifndef ENGINE_URL_MASK_H_
#define ENGINE_URL_MASK_H_

#include <string>
#include <string_view>

namespace phishing {

// In the authority as the URL record (Network::Uri) cuts it from a URL with a scheme, the text
// between the first ":" and the last "@" becomes "***": "http://u:secret@h.example/",
// "https:\\u:secret@h.example/" and "https:u:secret@h.example/" give "u:***@h.example" there.
// A blob URL's inner URL is masked the same way. Any other URL is returned as is.
std::string MaskUrlPassword(std::string_view url);

}  // namespace phishing

#endif  // ENGINE_URL_MASK_H_
