// Any bytes as a page through the node lists, node keys and attribute maps. Only parse failures
// may escape; every listed node is an element, text or CDATA node, the list the parse made is
// the one a walk of the tree makes, and the list without parser-inserted nodes is a subsequence
// of the full one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "web_analysis/classification/attribute_map.h"
#include "web_analysis/classification/node_keys.h"
#include "web_analysis/classification/node_list.h"

namespace {

using GumboQuery::CNode;
using namespace web_analysis::classification;

bool IsParseFailure(const std::runtime_error& e) {
  const std::string what = e.what();
  return what == "HTML parsing failed (max errors reached)" || what == "HTML parsing failed (OOM)";
}

void Check(bool condition) {
  if (!condition) std::abort();
}

void ReadList(const std::vector<CNode>& list) {
  for (const CNode& node : list) {
    Check(ListedNodeTypes().test(node.Type()));
    if (node.Type() == CNode::NODE_ELEMENT) {
      for (const auto& [name, info] : CollectAttributes(node)) {
        Check(info.present && info.name == name && name.compare(0, 4, "wfd-") != 0);
        Check(!info.noValue || (info.value.empty() && info.valueStart == 0 && info.valueEnd == 0));
      }
    }
  }
  std::string keys = JoinNodeKeys(list);
  Check(list.empty() == keys.empty());
  Check(RelativeNodeKeys(list).size() == list.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string html(reinterpret_cast<const char*>(data), size);
  std::vector<CNode> all;
  std::vector<CNode> written;
  try {
    auto full = ParseHtmlNodes(html, true, all);
    auto source_only = ParseHtmlNodes(html, false, written);
    ReadList(all);
    ReadList(written);
    // The full list was the one the parse made; the list of the same tree now walks.
    std::vector<CNode> walked;
    CollectNodes(full->Root(), true, walked);
    Check(walked.size() == all.size());
    for (size_t i = 0; i < walked.size(); ++i) {
      Check(walked[i].RawNode() == all[i].RawNode() && walked[i].UserValue() == all[i].UserValue());
    }
    // On one tree, the list without inserted nodes is the full list less those nodes, at the
    // same levels; the second parse of the same text gives the same keys.
    std::vector<CNode> same_tree;
    CollectNodes(full->Root(), false, same_tree);
    size_t next = 0;
    for (const CNode& node : same_tree) {
      while (next < all.size() && all[next].RawNode() != node.RawNode()) ++next;
      Check(next < all.size() && all[next].UserValue() == node.UserValue());
      ++next;
    }
    Check(JoinNodeKeys(same_tree) == JoinNodeKeys(written));
  } catch (const std::runtime_error& e) {
    if (!IsParseFailure(e)) std::abort();
  }
  return 0;
}
