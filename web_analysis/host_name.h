// HoldsHostName: whether a certificate's subject CN holds a host name somewhere, the test that
// decides if the CN joins the certificate's host names. Pure function; any thread.
#ifndef WEB_ANALYSIS_HOST_NAME_H_
#define WEB_ANALYSIS_HOST_NAME_H_

#include <string_view>

namespace web_analysis {

// True when some part of the text has the shape of a host name: an optional "*.", labels of
// 1 to 63 ASCII letters, digits and '-', each followed by '.', then a top-level label of 1 to 63
// ASCII letters or "xn--" and 1 to 59 letters, digits and '-'. A byte of 128 or above belongs
// to no label. Such a part exists exactly when a label byte, a '.' and a letter stand in a row
// (the shortest host name in any longer one), so one pass over the text decides it.
bool HoldsHostName(std::string_view text);

}  // namespace web_analysis

#endif  // WEB_ANALYSIS_HOST_NAME_H_
