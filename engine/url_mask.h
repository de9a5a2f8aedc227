// MaskUrlPassword: the form in which a page URL goes into trace and error texts. A password in
// the URL's user information never reaches the host's log; lookups and cache keys keep the URL
// as received. Pure function; any thread.
#ifndef ENGINE_URL_MASK_H_
#define ENGINE_URL_MASK_H_

#include <string>
#include <string_view>

namespace phishing {

// In the authority (after the first "://", up to the next "/", "?" or "#"), the text between the
// first ":" of the user information and the last "@" becomes "***":
// "http://u:secret@h.example/" gives "http://u:***@h.example/". Any other URL is returned as is.
std::string MaskUrlPassword(std::string_view url);

}  // namespace phishing

#endif  // ENGINE_URL_MASK_H_
