// Any bytes as a template HTML text. Only "Empty template" and the parser's failures may escape
// FromHtml; a template that builds fits its own text and survives the rule-file form unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "engine/node_template.h"

namespace {

using phishing::analysis::NodeTemplate;

bool MayEscape(const std::runtime_error& error) {
  const std::string what = error.what();
  return what == "Empty template" || what == "HTML parsing failed (max errors reached)" ||
         what == "HTML parsing failed (OOM)";
}

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string html(reinterpret_cast<const char*>(data), size);
  try {
    const NodeTemplate built = NodeTemplate::FromHtml(html);
    Check(built.MatchHtml(html));
    const NodeTemplate read = NodeTemplate::FromTemplateInfo(built.ToTemplateInfo("t"));
    Check(read.GetStructureHash() == built.GetStructureHash());
    Check(read.GetContentHash() == built.GetContentHash());
    Check(read.GetVariables() == built.GetVariables());
  } catch (const std::runtime_error& error) {
    Check(MayEscape(error));
  }
  return 0;
}
