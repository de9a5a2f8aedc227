// Html: one page of a corpus as the template generator compares it: its text, the digest of
// that text and its parsed node list. Built once, then only read; records are shared by
// shared pointer between the runs' stages on the caller's thread.
#ifndef TOOLS_TEMPLATE_GENERATOR_HTML_H_
#define TOOLS_TEMPLATE_GENERATOR_HTML_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gumbo_query/document.h"
#include "gumbo_query/node.h"

namespace web_analysis {
namespace classification {

struct Html {
  // Takes the text over, digests all of it and parses it up to its first NUL byte, inserted
  // nodes included. Parse failures pass through.
  Html(uint64_t id, std::string text);

  // Number of the page within one run.
  uint64_t id;
  std::string text;
  // Lower-case hexadecimal SHA-256 of the whole text.
  std::string hash;
  // The document's nodes in document order; the handles point into `document`.
  std::vector<GumboQuery::CNode> nodes;
  std::shared_ptr<GumboQuery::CDocument> document;
};

using HtmlPtr = std::shared_ptr<Html>;

}  // namespace classification
}  // namespace web_analysis

#endif  // TOOLS_TEMPLATE_GENERATOR_HTML_H_
