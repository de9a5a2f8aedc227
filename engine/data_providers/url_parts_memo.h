// phishing::UrlPartsMemo: the last URL text taken apart and its parts, so that the rule nodes
// reading the host, path and query of the page URL split it once per check, not once per node.
// A text is known by its bytes, so a kept split can never answer for another text. Belongs to
// one session's resources: one thread at a time.
#ifndef ENGINE_DATA_PROVIDERS_URL_PARTS_MEMO_H_
#define ENGINE_DATA_PROVIDERS_URL_PARTS_MEMO_H_

#include <string>
#include <string_view>

#include "tova/network/url_parts.h"

namespace phishing {

class UrlPartsMemo {
 public:
  UrlPartsMemo() = default;
  UrlPartsMemo(const UrlPartsMemo&) = delete;
  UrlPartsMemo& operator=(const UrlPartsMemo&) = delete;

  // The parts kept for `text`, as ranges of the memo's own copy of it; null when the last text
  // kept is another one. Valid until the next Store.
  const tova::network::UrlParts* Find(std::string_view text) const;
  // Keeps a copy of `text` and its `parts` (ranges of `text`); gives them as Find would.
  const tova::network::UrlParts& Store(std::string_view text, const tova::network::UrlParts& parts);

 private:
  bool m_kept = false;
  std::string m_text;
  tova::network::UrlParts m_parts;  // ranges of m_text
};

}  // namespace phishing

#endif  // ENGINE_DATA_PROVIDERS_URL_PARTS_MEMO_H_
