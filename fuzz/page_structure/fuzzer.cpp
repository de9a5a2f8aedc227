// Any bytes as a page through the normalised-HTML hash and, when the page parses, both Sashimi
// texts. Only the document's parse failures may escape; both texts start with "doc" and end
// with "|/doc".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include "gumbo_query/document.h"
#include "web_analysis/normalized_html_hash.h"
#include "web_analysis/sashimi.h"

namespace {

bool IsParseFailure(const std::runtime_error& e) {
  const std::string_view what = e.what();
  return what == "HTML parsing failed (max errors reached)" || what == "HTML parsing failed (OOM)";
}

bool IsFramed(const std::string& text) {
  return text.size() >= 8 && text.compare(0, 3, "doc") == 0 &&
         text.compare(text.size() - 5, 5, "|/doc") == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string page(reinterpret_cast<const char*>(data), size);
  try {
    web_analysis::CalcNormalizedHtmlHash(page);
  } catch (const std::runtime_error& e) {
    if (!IsParseFailure(e)) std::abort();
  }
  GumboQuery::CDocument document;
  try {
    document.Parse(page);
  } catch (const std::runtime_error& e) {
    if (!IsParseFailure(e)) std::abort();
    return 0;
  }
  auto [lite, full] = web_analysis::MakeSashimi(document);
  if (!IsFramed(lite) || !IsFramed(full) || full.size() < lite.size()) std::abort();
  return 0;
}
