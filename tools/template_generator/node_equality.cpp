#include "tools/template_generator/node_equality.h"

#include <stdexcept>

#include "engine/placeholder_guid.h"
#include "tools/template_generator/node_comparison.h"
#include "utils/lines.h"
#include "utils/strings.h"
#include "web_analysis/classification/attribute_map.h"
#include "web_analysis/classification/node_list.h"

namespace web_analysis {
namespace classification {

using GumboQuery::CNode;

namespace {

bool IsPlaceholder(const std::string& text) { return text == PlaceholderGuid(); }

// A right-hand placeholder equals anything; otherwise the normalised texts must agree.
bool ValuesEqual(const std::string& left, const std::string& right) {
  if (IsPlaceholder(right)) return true;
  return utils::NormalizeLinesCopy(left) == utils::NormalizeLinesCopy(right);
}

// A text is the placeholder when its normalised lines are: the line break that follows a
// CR LF's dropped CR before a placeholder counts for nothing, as it does in a node template.
bool TextsEqual(const std::string& left, const std::string& right) {
  const std::string normalizedRight = utils::NormalizeLinesCopy(right);
  return IsPlaceholder(normalizedRight) || utils::NormalizeLinesCopy(left) == normalizedRight;
}

bool IsText(const CNode& node) {
  return node.Type() == CNode::NODE_TEXT || node.Type() == CNode::NODE_CDATA;
}

int64_t Level(const CNode& node) { return static_cast<int32_t>(node.UserValue()); }

// `count` nodes from each side: pairwise equal, with equal level steps between neighbours.
bool RunsEqual(const CNode* left, const CNode* right, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (!NodesEqual(left[i], right[i])) return false;
    if (i > 0 && Level(left[i]) - Level(left[i - 1]) != Level(right[i]) - Level(right[i - 1])) {
      return false;
    }
  }
  return true;
}

std::vector<CNode> Collect(const CNode& root, bool includeInserted) {
  std::vector<CNode> list;
  CollectNodes(root, includeInserted, list);
  return list;
}

}  // namespace

bool AttributesEqual(const CNode& left, const CNode& right) {
  if (utils::ToLower(left.Tag()) == "html") return true;
  const AttributeMap leftMap = CollectAttributes(left);
  const AttributeMap rightMap = CollectAttributes(right);
  if (leftMap.size() != rightMap.size()) return false;
  for (const auto& [name, attribute] : leftMap) {
    auto other = rightMap.find(name);
    if (other == rightMap.end() || attribute.noValue != other->second.noValue) return false;
    if (!ValuesEqual(attribute.value, other->second.value)) return false;
  }
  return true;
}

bool NodesEqual(const CNode& left, const CNode& right) {
  if (left.Type() != right.Type() || left.Tag() != right.Tag()) return false;
  if (!AttributesEqual(left, right)) return false;
  return !IsText(left) || TextsEqual(left.Text(), right.Text());
}

bool NodeListsEqual(const std::vector<CNode>& left, const std::vector<CNode>& right) {
  return left.size() == right.size() && RunsEqual(left.data(), right.data(), left.size());
}

bool SubtreesEqual(const CNode& left, const CNode& right) {
  // The walk numbers a root's children from 1 whatever the root's own level, so both roots
  // start at 0: subtrees at different depths then compare by their steps alone.
  CNode leftRoot = left;
  CNode rightRoot = right;
  leftRoot.SetUserValue(0);
  rightRoot.SetUserValue(0);
  return NodeListsEqual(Collect(leftRoot, true), Collect(rightRoot, true));
}

bool DocumentsEqual(const GumboQuery::CDocument& left, const GumboQuery::CDocument& right) {
  return SubtreesEqual(left.Root(), right.Root());
}

bool ContainsNodes(const GumboQuery::CDocument& document, const GumboQuery::CDocument& pattern) {
  const std::vector<CNode> nodes = Collect(document.Root(), false);
  const std::vector<CNode> subnodes = Collect(pattern.Root(), false);
  if (subnodes.empty()) throw std::runtime_error("listSubnodes.empty()");
  for (size_t start = 0; start + subnodes.size() <= nodes.size(); ++start) {
    if (RunsEqual(nodes.data() + start, subnodes.data(), subnodes.size())) return true;
  }
  return false;
}

std::map<std::string, std::string> CollectAttributeValues(const CNode& node) {
  std::map<std::string, std::string> values;
  for (const auto& [name, attribute] : CollectAllAttributes(node)) values[name] = attribute.value;
  return values;
}

char CompareLevels(int32_t a, int32_t b) {
  if (a == b) return '=';
  return a < b ? '-' : '+';
}

}  // namespace classification
}  // namespace web_analysis
