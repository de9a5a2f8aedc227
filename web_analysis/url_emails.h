// E-mail-like strings carried by the parameters of a page URL: a parameter name or value is
// collected when every byte is visible ASCII and the whole text is an RFC 822 address, as the
// address pattern below describes it. The pattern is read by a one-pass reader of its grammar
// (a backtracking match costs exponential time on a list of mailboxes). The character table is
// built once, thread-safely, on first use; the functions may run on any thread.
#ifndef WEB_ANALYSIS_URL_EMAILS_H_
#define WEB_ANALYSIS_URL_EMAILS_H_

#include <set>
#include <string>
#include <utility>

#include "utils/uri.h"

namespace web_analysis {

// Walks the query parameters, then the fragment parameters; true when any name or value
// qualified (also when it was already in `emails`). Raises nothing of its own.
bool FindEmailsInUrl(const Network::Uri& url, std::set<std::string>& emails);
bool CollectEmailsFromPair(const std::pair<std::string, std::string>& parameter,
                           std::set<std::string>& emails);
// Every byte in 0x21..0x7E (the empty text passes).
bool IsEmailCharset(const std::string& text);
// The text passes IsEmailCharset and, as a whole, matches the address pattern, with `\<` and
// `\>` as the assertions of a word's start and end. Linear in the text.
bool IsEmailAddress(const std::string& text);

// The pattern's text (Boost's Perl syntax), for tests.
const std::string& EmailPatternText();

}  // namespace web_analysis

#endif  // WEB_ANALYSIS_URL_EMAILS_H_
