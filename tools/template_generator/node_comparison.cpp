/*
 * Compares two pages node by node and gathers the outcome in one NodeComparison: the differing
 * spans, as offsets in the left page's source, the numbers of attributes and texts compared, and
 * whether the pair is still usable. Work flows from common runs to equal-length node lists to
 * single nodes, which are split into attributes or text. The result is only added to: spans and
 * counts build up over calls, and `usable` goes to false but is not set back. Nodes that do not
 * pair up by tag, type or list length throw instead.
 */
#include "tools/template_generator/node_comparison.h"

#include <algorithm>
#include <stdexcept>

#include "tools/template_generator/source_walk.h"
#include "utils/lines.h"
#include "utils/strings.h"

namespace web_analysis {
namespace classification {

using GumboQuery::CNode;

namespace {

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
  return utils::ToLower(a) == utils::ToLower(b);
}

// Bytes of a value's source span, less its quotes when it has more than one byte.
int64_t ValueLength(const AttributeInfo& attribute) {
  // An empty or reversed span counts as 0, which also keeps the unsigned subtraction from
  // wrapping. A span of 5 bytes gives 3, one of a single byte gives 1.
  if (attribute.valueEnd <= attribute.valueStart) return 0;
  const uint64_t length = attribute.valueEnd - attribute.valueStart;
  return static_cast<int64_t>(length > 1 ? length - 2 : length);
}

// The limit is held in a 64-bit slot of which only the low 32 bits count, as a signed value.
int32_t MaxAttributeValueLength(const Settings& settings) {
  // A slot holding 4294967295 becomes -1, and then even a length of 0 is over the limit, so a
  // differing attribute value makes the pair unusable.
  return static_cast<int32_t>(static_cast<uint32_t>(settings.maxAttributeValueLength));
}

void CompareAttribute(const Settings& settings, const std::string& tag, const AttributeInfo& left,
                      const AttributeMap& rightMap, NodeComparison& result) {
  auto right = rightMap.find(left.name);
  // An attribute that is absent on the right, or has a value on one side only, leaves no pair of
  // spans to replace.
  if (right == rightMap.end() || left.noValue != right->second.noValue) {
    result.usable = false;
    return;
  }
  if (utils::NormalizeLinesCopy(left.value) == utils::NormalizeLinesCopy(right->second.value)) {
    return;
  }
  // A differing input type rules the pair out however short the value is.
  if (IsInputType(tag, left.name)) {
    result.usable = false;
    return;
  }
  // The longer side decides: with a limit of 10, lengths 4 and 12 make the pair unusable, and no
  // span is recorded.
  const int64_t length = std::max(ValueLength(left), ValueLength(right->second));
  if (length <= MaxAttributeValueLength(settings)) {
    result.attributePositions.push_back({left.valueStart, left.valueEnd, true});
  } else {
    result.usable = false;
  }
}

void CompareTexts(const Settings& settings, const CNode& left, const CNode& right,
                  NodeComparison& result) {
  const std::string leftText = utils::NormalizeLinesCopy(left.Text());
  const std::string rightText = utils::NormalizeLinesCopy(right.Text());
  // Counted before the equality test, so equal texts count as well.
  ++result.textsCompared;
  if (leftText == rightText) return;
  // Lengths are bytes after line normalisation, and the limit itself passes. Unlike an attribute
  // value, a text that is too long still has its span recorded.
  if (std::max(leftText.size(), rightText.size()) > settings.maxTextLength) result.usable = false;
  result.textPositions.push_back({left.ContentStart(), TextSourceEnd(left), false});
}

// Clamps to the list instead of failing: from 5 nodes, start 3 and length 4 give the last 2, and
// start 7 gives none. Limiting the length before adding it avoids overflow for huge values.
std::vector<CNode> Slice(const std::vector<CNode>& list, uint64_t start, uint64_t length) {
  const uint64_t first = std::min<uint64_t>(start, list.size());
  const uint64_t last = first + std::min<uint64_t>(length, list.size() - first);
  return std::vector<CNode>(list.begin() + first, list.begin() + last);
}

}  // namespace

void CompareNodes(const Settings& settings, const CNode& left, const CNode& right,
                  NodeComparison& result) {
  // Tags must match exactly here, letter case included, whereas CompareAttributes ignores case.
  if (left.Tag() != right.Tag()) {
    throw std::runtime_error("left.tag=" + left.Tag() + ", right.tag=" + right.Tag());
  }
  if (left.Type() != right.Type()) {
    throw std::runtime_error("left.type=" + std::to_string(left.Type()) +
                             ", right.type=" + std::to_string(right.Type()));
  }
  switch (left.Type()) {
    case CNode::NODE_ELEMENT:
      CompareAttributes(settings, left, right, result);
      break;
    case CNode::NODE_TEXT:
    case CNode::NODE_CDATA:
      CompareTexts(settings, left, right, result);
      break;
    // Other node types, such as comments, add neither spans nor counts.
    default:
      break;
  }
}

void CompareAttributes(const Settings& settings, const CNode& left, const CNode& right,
                       NodeComparison& result) {
  const std::string tag = left.Tag();
  if (!EqualIgnoringCase(tag, right.Tag())) throw std::runtime_error("Tags must be equals");
  // Returns before anything is counted, so differing attributes of the html element never affect
  // the result.
  if (EqualIgnoringCase(tag, "html")) return;
  const AttributeMap leftMap = CollectAttributes(left);
  const AttributeMap rightMap = CollectAttributes(right);
  // The loop below walks the left attributes only, so this check is what catches an extra one on
  // the right, as with {id} against {id, class}.
  if (leftMap.size() != rightMap.size()) result.usable = false;
  for (const auto& [name, attribute] : leftMap) {
    CompareAttribute(settings, tag, attribute, rightMap, result);
  }
  result.attributesCompared += static_cast<int32_t>(leftMap.size());
}

void CompareNodeLists(const Settings& settings, const std::vector<CNode>& left,
                      const std::vector<CNode>& right, NodeComparison& result) {
  // Checked first, so lists of different length throw before any node has changed the result.
  if (left.size() != right.size()) {
    throw std::runtime_error("left.size=" + std::to_string(left.size()) +
                             ", right.size=" + std::to_string(right.size()));
  }
  for (size_t i = 0; i < left.size(); ++i) CompareNodes(settings, left[i], right[i], result);
}

void CompareCommonRuns(const Settings& settings, const std::vector<CNode>& reference,
                       const std::vector<CNode>& other, const std::vector<strings::Change>& changes,
                       NodeComparison& result) {
  // A change's position indexes the reference, so the place in `other` is counted along; this
  // needs the changes in sequence order. Reference A B C against A X C gives common A, removed B,
  // added X, common C: the index goes 1, 1, 2, and C is compared with other[2]. Removed nodes do
  // not advance it, as `other` lacks them.
  uint64_t otherIndex = 0;
  for (const strings::Change& change : changes) {
    if (change.type == strings::Added) {
      otherIndex += change.length;
    } else if (change.type == strings::Common) {
      CompareNodeLists(settings, Slice(reference, change.position, change.length),
                       Slice(other, otherIndex, change.length), result);
      otherIndex += change.length;
    }
  }
}

// The tag matches in any letter case, the attribute name only as lower-case "type".
bool IsInputType(const std::string& tag, const std::string& name) {
  return EqualIgnoringCase(tag, "input") && name == "type";
}

}  // namespace classification
}  // namespace web_analysis
