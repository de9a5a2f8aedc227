// Test and benchmark reference: the sorted-edge Aho-Corasick automaton that the inclusion
// provider used before its table-driven form. Each byte searches the node's sorted edges and
// may walk failure links. Same contract as phishing::data_providers::SubstringAutomaton: the
// indexes of the patterns that occur in a text, ascending, each once; of equal patterns only
// the first index. Built once, then only read.
#ifndef TESTING_ENGINE_REFERENCE_SUBSTRING_AUTOMATON_H_
#define TESTING_ENGINE_REFERENCE_SUBSTRING_AUTOMATON_H_

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <queue>
#include <string>
#include <string_view>
#include <vector>

namespace phishing {
namespace testing {

// The constructor grows a trie of the patterns, flattens its child maps into m_edges and then
// links the nodes breadth first; FindAll walks the result one byte at a time with Next. An output
// link names the nearest node on a failure chain, the node itself included, at which a pattern
// ends. Nothing changes after construction, and FindAll keeps its scratch state in locals.
class ReferenceSubstringAutomaton {
 public:
  explicit ReferenceSubstringAutomaton(const std::vector<std::string>& patterns)
      : m_patternCount(patterns.size()) {
    std::vector<std::map<uint8_t, uint32_t>> children(1);
    m_nodes.resize(1);
    for (uint32_t index = 0; index < patterns.size(); ++index) {
      uint32_t node = 0;
      for (const char c : patterns[index]) {
        const uint8_t byte = static_cast<uint8_t>(c);
        auto found = children[node].find(byte);
        if (found == children[node].end()) {
          const uint32_t made = static_cast<uint32_t>(m_nodes.size());
          m_nodes.emplace_back();
          children.emplace_back();
          found = children[node].emplace(byte, made).first;
        }
        node = found->second;
      }
      // The first pattern to end at a node keeps it, so for {"ab", "ab"} index 1 is never
      // reported. An empty pattern ends at the root.
      if (m_nodes[node].pattern == kNone) m_nodes[node].pattern = index;
    }
    // Must come before the linking pass below, because Next reads m_edges through Child. Walking a
    // std::map yields ascending bytes, the order that the binary search in Child needs.
    for (uint32_t node = 0; node < m_nodes.size(); ++node) {
      m_nodes[node].firstEdge = static_cast<uint32_t>(m_edges.size());
      m_nodes[node].edgeCount = static_cast<uint32_t>(children[node].size());
      for (const auto& [byte, target] : children[node]) m_edges.push_back({byte, target});
    }
    for (unsigned byte = 0; byte < 256; ++byte) {
      const uint32_t child = Child(0, static_cast<uint8_t>(byte));
      m_rootNext[byte] = child == kNone ? 0 : child;
    }
    std::queue<uint32_t> pending;
    m_nodes[0].output = m_nodes[0].pattern != kNone ? 0 : kNone;
    for (const auto& [byte, child] : children[0]) {
      m_nodes[child].fail = 0;
      pending.push(child);
    }
    // A failure link leads to a shallower node, which left the queue earlier, so its output is
    // final when read here.
    while (!pending.empty()) {
      const uint32_t node = pending.front();
      pending.pop();
      const Node& current = m_nodes[node];
      m_nodes[node].output = current.pattern != kNone ? node : m_nodes[current.fail].output;
      for (const auto& [byte, child] : children[node]) {
        // For {"she", "he"} the node of "sh" fails to "h", so its child "she" gets Next("h", 'e'),
        // the node of "he". Reading "she" then reports both patterns.
        m_nodes[child].fail = Next(m_nodes[node].fail, byte);
        pending.push(child);
      }
    }
  }

  std::vector<uint32_t> FindAll(std::string_view text) const {
    std::vector<uint32_t> found;
    if (m_patternCount == 0) return found;
    std::vector<bool> reported(m_patternCount, false);
    auto report = [&](uint32_t output) {
      // Reporting a pattern also reports the rest of its chain, so the walk can stop at the first
      // one already seen.
      for (; output != kNone && !reported[m_nodes[output].pattern];
           output = m_nodes[m_nodes[output].fail].output) {
        reported[m_nodes[output].pattern] = true;
        found.push_back(m_nodes[output].pattern);
        if (output == 0) break;
      }
    };
    // Reports an empty pattern even when the text is empty.
    report(m_nodes[0].output);
    uint32_t node = 0;
    for (const char c : text) {
      node = Next(node, static_cast<uint8_t>(c));
      report(m_nodes[node].output);
    }
    std::sort(found.begin(), found.end());
    return found;
  }

 private:
  static constexpr uint32_t kNone = UINT32_MAX;

  struct Node {
    uint32_t fail = 0;
    uint32_t output = kNone;
    uint32_t pattern = kNone;
    uint32_t firstEdge = 0;
    uint32_t edgeCount = 0;
  };
  struct Edge {
    uint8_t byte;
    uint32_t target;
  };

  uint32_t Child(uint32_t node, uint8_t byte) const {
    const Node& n = m_nodes[node];
    const Edge* begin = m_edges.data() + n.firstEdge;
    const Edge* end = begin + n.edgeCount;
    const Edge* found =
        std::lower_bound(begin, end, byte, [](const Edge& e, uint8_t b) { return e.byte < b; });
    return (found != end && found->byte == byte) ? found->target : kNone;
  }

  // Follows failure links until a node has an edge for the byte; the root's table has an entry for
  // each byte value, so the walk ends there at the latest.
  uint32_t Next(uint32_t node, uint8_t byte) const {
    while (node != 0) {
      const uint32_t child = Child(node, byte);
      if (child != kNone) return child;
      node = m_nodes[node].fail;
    }
    return m_rootNext[byte];
  }

  size_t m_patternCount;
  std::vector<Node> m_nodes;
  std::vector<Edge> m_edges;
  std::array<uint32_t, 256> m_rootNext;
};

}  // namespace testing
}  // namespace phishing

#endif  // TESTING_ENGINE_REFERENCE_SUBSTRING_AUTOMATON_H_
