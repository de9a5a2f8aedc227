// Any bytes as a page URL or favicon link, in a buffer of exactly their size. Only
// UrlSyntaxError escapes; every part lies inside the text and the parts follow each other in
// text order (user info, host, port, path, query, fragment).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/analysis/split_url.h"
#include "tova/network/url_syntax_error.h"

namespace {

using tova::network::TextRange;

bool Inside(TextRange r, const char* begin, const char* end) {
  return r.empty() || (r.begin <= r.end && r.begin >= begin && r.end <= end);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<char[]> text(new char[size ? size : 1]);
  if (size != 0) std::memcpy(text.get(), data, size);
  const char* begin = text.get();
  const char* end = begin + size;
  try {
    const phishing::analysis::UrlParts p =
        phishing::analysis::SplitUrl(std::string_view(begin, size));
    const TextRange ordered[] = {p.scheme, p.user, p.password, p.host,
                                 p.port,   p.path, p.query,    p.fragment};
    const char* last = begin;
    for (const TextRange& range : ordered) {
      if (!Inside(range, begin, end)) abort();
      if (range.empty()) continue;
      if (range.begin < last) abort();
      last = range.end;
    }
  } catch (const tova::network::UrlSyntaxError&) {
  }
  return 0;
}
