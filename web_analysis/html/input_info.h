// InputInfo: one input field of a page, with the texts of its "value" and "placeholder"
// attributes when they are present (a present text may be empty); at least one is present.
// A plain value.
#ifndef WEB_ANALYSIS_HTML_INPUT_INFO_H_
#define WEB_ANALYSIS_HTML_INPUT_INFO_H_

#include <optional>
#include <string>

namespace web_analysis {
namespace html {

struct InputInfo {
  std::optional<std::string> value;
  std::optional<std::string> placeholder;
};

}  // namespace html
}  // namespace web_analysis

#endif  // WEB_ANALYSIS_HTML_INPUT_INFO_H_
