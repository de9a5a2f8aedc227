// GeneratedTemplate: one template that a generation run learnt from a group of corpus pages: the
// text of the group's reference page with every varying span replaced by the placeholder, the
// spans themselves, and the pages it came from. A plain value; the runs append them to a list
// that the caller owns and reads on its own thread.
#ifndef TOOLS_TEMPLATE_GENERATOR_GENERATED_TEMPLATE_H_
#define TOOLS_TEMPLATE_GENERATOR_GENERATED_TEMPLATE_H_

#include <cstdint>
#include <list>
#include <set>
#include <string>
#include <vector>

#include "tools/template_generator/position.h"

namespace web_analysis {
namespace classification {

struct GeneratedTemplate {
  // SHA-256 of the reference page's text, 64 lower-case hexadecimal digits.
  std::string hash;
  // URL of the reference page.
  std::string url;
  // URLs of all pages of the group, the reference page included.
  std::set<std::string> urls;
  // The group's varying attribute values (quoted) and texts, as spans of the reference page.
  std::vector<Position> attributePositions;
  std::vector<Position> textPositions;
  // The reference page's text with the spans of both lists replaced by the placeholder.
  std::string text;
  // Distinct registrable domains among `urls`.
  uint64_t domains = 0;
};

// Entries never move once appended.
using GeneratedTemplates = std::list<GeneratedTemplate>;

}  // namespace classification
}  // namespace web_analysis

#endif  // TOOLS_TEMPLATE_GENERATOR_GENERATED_TEMPLATE_H_
