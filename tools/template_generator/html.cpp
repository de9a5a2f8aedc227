/*
 * Builds a page record whose digest and node list both come from the same stored text.
 */
#include "tools/template_generator/html.h"

#include <utility>

#include "engine/sha256.h"
#include "web_analysis/classification/node_list.h"
#include "web_analysis/node_records.h"

namespace web_analysis {
namespace classification {
namespace {

std::string HashOf(const std::string& text) {
  return text.empty() ? Sha256EmptyHex() : Sha256Hex(text);
}

}  // namespace

// Members initialise in declaration order: `text` is filled before it is digested and parsed, and
// `nodes` exists before the parse fills it. `this->text` is needed because the parameter has been
// moved from.
Html::Html(uint64_t id, std::string text)
    : id(id),
      text(std::move(text)),
      hash(HashOf(this->text)),
      document(ParseHtmlNodes(this->text.c_str(), true, nodes)) {}

}  // namespace classification
}  // namespace web_analysis
