// Template texts: a reference page's text with its varying spans replaced by the placeholder
// GUID, either checked by parsing it again against the page's own node list or written in one
// pass over the page's parsed nodes. Free functions without state; any thread may call them on
// values they hold.
#ifndef TOOLS_TEMPLATE_GENERATOR_TEMPLATE_TEXT_H_
#define TOOLS_TEMPLATE_GENERATOR_TEMPLATE_TEXT_H_

#include <string>
#include <vector>

#include "tools/template_generator/html.h"
#include "tools/template_generator/position.h"

namespace web_analysis {
namespace classification {

// Replaces `positions` in `text` (changed in place) by the placeholder, quoted for quoted
// spans, and returns the text once its node list equals the original's with placeholders
// allowed. Where a replacement leaves a text or value that begins with the placeholder but goes
// on (a span that stopped at a character reference), that rest is replaced in a further
// attempt, at most 100. A span given twice is replaced once. Throws std::runtime_error "Different
// tags after positions replace. ", "Different attributes after replace positions. " (each followed
// by the positions text of `positions`) or "Cannot build template: too many special symbols"; a
// span beyond the text throws std::out_of_range.
std::string BuildTemplateText(std::string& text, const std::vector<Position>& positions);

// The reference page's text with `positions` replaced by the placeholder, quoted for quoted
// spans, in one pass. A text span starting where one of the page's text or CDATA nodes does is
// widened to the end of that text's source (a text's only when its source holds no '<'): a
// text span ends one byte after the first byte where the decoded text and its source part (a
// character reference, a CR LF, an invalid byte), and the rest of the text's source would stay
// behind the placeholder. A span given twice is replaced once. Throws std::out_of_range for a
// span beyond the text.
std::string ReplacedWholeSpans(const Html& reference, std::vector<Position> positions);

}  // namespace classification
}  // namespace web_analysis

#endif  // TOOLS_TEMPLATE_GENERATOR_TEMPLATE_TEXT_H_
