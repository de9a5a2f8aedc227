// phishing::data_providers::SubstringAutomaton: a multi-pattern matcher (Aho-Corasick) over a
// fixed list of byte strings. One pass over a text finds which of the strings occur in it; the
// answer is their indexes in list order. Built once, then only read: any number of threads may
// search it at once.
#ifndef ENGINE_DATA_PROVIDERS_SUBSTRING_AUTOMATON_H_
#define ENGINE_DATA_PROVIDERS_SUBSTRING_AUTOMATON_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace phishing {
namespace data_providers {

class SubstringAutomaton {
 public:
  explicit SubstringAutomaton(const std::vector<std::string>& patterns);

  // Indexes of the patterns that occur in `text`, ascending; each at most once. The empty
  // pattern occurs in every text.
  std::vector<uint32_t> FindAll(std::string_view text) const;

 private:
  static constexpr uint32_t kNone = UINT32_MAX;

  struct Node {
    uint32_t fail = 0;         // longest proper suffix that is a node
    uint32_t output = kNone;   // nearest node on the fail chain (itself included) ending a pattern
    uint32_t pattern = kNone;  // the pattern that ends here
    uint32_t firstEdge = 0;    // edges [firstEdge, firstEdge + edgeCount) sorted by byte
    uint32_t edgeCount = 0;
  };
  struct Edge {
    uint8_t byte;
    uint32_t target;
  };

  uint32_t Child(uint32_t node, uint8_t byte) const;
  uint32_t Next(uint32_t node, uint8_t byte) const;

  size_t m_patternCount;
  std::vector<Node> m_nodes;  // node 0 is the root
  std::vector<Edge> m_edges;
  std::array<uint32_t, 256> m_rootNext;  // root transitions, kNone-free
};

}  // namespace data_providers
}  // namespace phishing

#endif  // ENGINE_DATA_PROVIDERS_SUBSTRING_AUTOMATON_H_
