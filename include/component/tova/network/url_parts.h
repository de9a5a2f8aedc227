// Text ranges into a URL and the record a URL splitter fills with them. Plain values: the
// ranges point into the caller's URL text, which must outlive them. No shared state.
#ifndef TOVA_NETWORK_URL_PARTS_H_
#define TOVA_NETWORK_URL_PARTS_H_

#include <cstddef>
#include <string_view>

namespace tova {
namespace network {

// [begin, end) of 8-bit characters; empty when begin == end.
struct TextRange {
  const char* begin = nullptr;
  const char* end = nullptr;

  TextRange() = default;
  TextRange(const char* b, const char* e) : begin(b), end(e) {}
  explicit TextRange(std::string_view text) : begin(text.data()), end(text.data() + text.size()) {}

  bool empty() const { return begin == end; }
  size_t size() const { return static_cast<size_t>(end - begin); }
  std::string_view view() const { return std::string_view(begin, size()); }
};

// One URL taken apart into ranges of its text. The authority split reads `scheme` and writes
// `host` and `port`; the other fields belong to the splitter.
struct UrlParts {
  TextRange scheme;
  TextRange user;
  TextRange password;
  TextRange host;
  TextRange port;
  TextRange path;
  TextRange query;
  TextRange fragment;
};

}  // namespace network
}  // namespace tova

#endif  // TOVA_NETWORK_URL_PARTS_H_
