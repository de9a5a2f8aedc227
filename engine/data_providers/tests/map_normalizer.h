// A character map for tests of the approximate-string provider: at each position the longest
// mapped sequence is replaced, left to right, as the engine's normaliser does.
#ifndef ENGINE_DATA_PROVIDERS_TESTS_MAP_NORMALIZER_H_
#define ENGINE_DATA_PROVIDERS_TESTS_MAP_NORMALIZER_H_

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "engine/utf32_normalizer.h"

namespace test_support {

class MapNormalizer : public phishing::IUtf32Normalizer {
 public:
  explicit MapNormalizer(std::map<std::u32string, std::u32string> mappings)
      : m_mappings(std::move(mappings)) {}

  void Normalize(std::u32string& text) const override {
    std::u32string out;
    size_t pos = 0;
    while (pos < text.size()) {
      const std::u32string* replacement = nullptr;
      size_t matched = 0;
      for (const auto& [from, to] : m_mappings) {
        if (from.size() > matched && text.compare(pos, from.size(), from) == 0) {
          matched = from.size();
          replacement = &to;
        }
      }
      if (replacement != nullptr) {
        out += *replacement;
        pos += matched;
      } else {
        out += text[pos++];
      }
    }
    text = std::move(out);
  }

 private:
  std::map<std::u32string, std::u32string> m_mappings;
};

// A-Z to a-z.
inline std::shared_ptr<MapNormalizer> AsciiLowercase() {
  std::map<std::u32string, std::u32string> mappings;
  for (char32_t c = U'A'; c <= U'Z'; ++c)
    mappings[std::u32string(1, c)] = std::u32string(1, c + 32);
  return std::make_shared<MapNormalizer>(std::move(mappings));
}

}  // namespace test_support

#endif  // ENGINE_DATA_PROVIDERS_TESTS_MAP_NORMALIZER_H_
