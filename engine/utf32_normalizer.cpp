#include "engine/utf32_normalizer.h"

#include <cstdint>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace phishing {
namespace {

// A trie of the mapped sequences. Nodes live in one pool and refer to their children by index,
// so a long sequence neither nests objects nor deepens the stack when the trie goes away.
class Utf32Normalizer : public IUtf32Normalizer {
 public:
  void AddMapping(const std::u32string& from, const std::u32string& to) {
    if (from.empty()) return;
    auto first = m_root.find(from[0]);
    if (first == m_root.end()) first = m_root.emplace(from[0], NewNode()).first;
    uint32_t node = first->second;
    for (size_t i = 1; i < from.size(); ++i) {
      const auto next = m_nodes[node].children.find(from[i]);
      if (next != m_nodes[node].children.end()) {
        node = next->second;
      } else {
        const uint32_t child = NewNode();  // may move the pool: index it again below
        m_nodes[node].children.emplace(from[i], child);
        node = child;
      }
    }
    m_nodes[node].replacement = to;
  }

  // Builds the result in a second buffer, so a replacement of another length never moves the
  // rest of the text.
  void Normalize(std::u32string& text) const override {
    std::u32string normalized;
    normalized.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) {
      size_t matched = 0;
      const std::u32string* replacement = LongestMatch(text, pos, matched);
      if (replacement != nullptr) {
        normalized += *replacement;
        pos += matched;
      } else {
        normalized += text[pos++];
      }
    }
    text.swap(normalized);
  }

 private:
  struct Node {
    std::map<char32_t, uint32_t> children;      // pool index by next code point
    std::optional<std::u32string> replacement;  // set when the path spells a mapped sequence
  };

  uint32_t NewNode() {
    m_nodes.emplace_back();
    return static_cast<uint32_t>(m_nodes.size() - 1);
  }

  // The replacement of the longest mapped sequence at `pos` and its length, or null.
  const std::u32string* LongestMatch(const std::u32string& text, size_t pos,
                                     size_t& matched) const {
    const auto first = m_root.find(text[pos]);
    if (first == m_root.end()) return nullptr;
    const std::u32string* replacement = nullptr;
    const Node* node = &m_nodes[first->second];
    for (size_t depth = 1;; ++depth) {
      if (node->replacement) {
        replacement = &*node->replacement;
        matched = depth;
      }
      if (pos + depth >= text.size()) break;
      const auto next = node->children.find(text[pos + depth]);
      if (next == node->children.end()) break;
      node = &m_nodes[next->second];
    }
    return replacement;
  }

  std::unordered_map<char32_t, uint32_t> m_root;  // first code point of a sequence
  std::vector<Node> m_nodes;
};

class Utf32NormalizerBuilder : public IUtf32NormalizerBuilder {
 public:
  void AddMapping(const std::u32string& from, const std::u32string& to) override {
    m_normalizer->AddMapping(from, to);
  }

  std::shared_ptr<IUtf32Normalizer> Build() override { return m_normalizer; }

 private:
  std::shared_ptr<Utf32Normalizer> m_normalizer = std::make_shared<Utf32Normalizer>();
};

}  // namespace

std::shared_ptr<IUtf32NormalizerBuilder> CreateUtf32NormalizerBuilder() {
  return std::make_shared<Utf32NormalizerBuilder>();
}

}  // namespace phishing
