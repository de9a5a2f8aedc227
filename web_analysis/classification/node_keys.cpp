#include "web_analysis/classification/node_keys.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "web_analysis/classification/node_list.h"

namespace web_analysis {
namespace classification {

using GumboQuery::CDocument;
using GumboQuery::CNode;

namespace {

int32_t Level(const CNode& node) { return static_cast<int32_t>(node.UserValue()); }

// ":", the kind name, ":" and, for an element, the tag, for every kind and every tag gumbo
// knows: built once, then only read.
struct KeyEnds {
  std::string kinds[CNode::NODE_TEMPLATE + 1];
  std::string elements[GUMBO_TAG_LAST + 1];
  size_t longest = 0;  // the size of the longest of them
};

const KeyEnds& KeyEndTable() {
  static const KeyEnds table = [] {
    KeyEnds ends;
    for (uint32_t type = 0; type <= CNode::NODE_TEMPLATE; ++type) {
      ends.kinds[type] = std::string(":") + GumboQuery::NodeTypeName(type) + ":";
    }
    for (int tag = 0; tag <= GUMBO_TAG_LAST; ++tag) {
      ends.elements[tag] =
          ends.kinds[CNode::NODE_ELEMENT] + gumbo_normalized_tagname(static_cast<GumboTag>(tag));
    }
    for (const std::string& end : ends.kinds) ends.longest = std::max(ends.longest, end.size());
    for (const std::string& end : ends.elements) ends.longest = std::max(ends.longest, end.size());
    return ends;
  }();
  return table;
}

// ":", the kind name, ":" and, for an element, the tag: the part after the level.
const std::string& KindAndTag(const CNode& node, const KeyEnds& ends) {
  const GumboNode* raw = node.RawNode();
  // The kind read straight from the node, once Type() has refused what it refuses.
  if (raw == nullptr || raw->type > GUMBO_NODE_TEMPLATE) node.Type();
  return raw->type == GUMBO_NODE_ELEMENT ? ends.elements[raw->v.element.tag]
                                         : ends.kinds[raw->type];
}

void AppendKindAndTag(const CNode& node, std::string& key) {
  key += KindAndTag(node, KeyEndTable());
}

// The most digits and sign of a level.
constexpr size_t kLevelDigits = 11;

// Room for a typical key ("12:NODE_ELEMENT:div|") so that joining rarely grows the text.
constexpr size_t kTypicalKeySize = 24;
constexpr size_t kPrefetchAhead = 16;

}  // namespace

void AppendNodeKey(const CNode& node, std::string& out) {
  char digits[16];
  auto end = std::to_chars(digits, digits + sizeof digits, Level(node)).ptr;
  out.append(digits, end);
  AppendKindAndTag(node, out);
}

std::string MakeNodeKey(const CNode& node) {
  std::string key;
  AppendNodeKey(node, key);
  return key;
}

// Writes the keys into a buffer, appended to the joined text a few kilobytes at a time: the
// same bytes as joining MakeNodeKey texts.
std::string JoinNodeKeys(const std::vector<CNode>& list) {
  const KeyEnds& ends = KeyEndTable();
  std::string joined;
  joined.reserve(list.size() * kTypicalKeySize);
  char buffer[4096];
  const size_t room = 1 + kLevelDigits + ends.longest;  // for one key and its separator
  char* out = buffer;
  for (size_t i = 0; i < list.size(); ++i) {
    // The nodes lie far apart in memory: each is asked for a few keys ahead.
    if (i + kPrefetchAhead < list.size()) __builtin_prefetch(list[i + kPrefetchAhead].RawNode());
    if (static_cast<size_t>(buffer + sizeof buffer - out) < room) {
      joined.append(buffer, out);
      out = buffer;
    }
    if (i != 0) *out++ = '|';
    out = std::to_chars(out, out + kLevelDigits, Level(list[i])).ptr;
    const std::string& end = KindAndTag(list[i], ends);
    std::memcpy(out, end.data(), end.size());
    out += end.size();
  }
  joined.append(buffer, out);
  return joined;
}

std::string GetNodeKeysText(CNode root, bool includeInserted) {
  std::vector<CNode> list;
  CollectNodes(root, includeInserted, list);
  return JoinNodeKeys(list);
}

std::string GetNodeKeysText(const CDocument& document, bool includeInserted) {
  return GetNodeKeysText(document.Root(), includeInserted);
}

std::string RelativeNodeKey(const CNode& node, int32_t previousLevel) {
  int32_t level = Level(node);
  std::string key(1, level == previousLevel ? '=' : (level > previousLevel ? '+' : '-'));
  AppendKindAndTag(node, key);
  return key;
}

std::vector<std::string> RelativeNodeKeys(const std::vector<CNode>& nodes) {
  std::vector<std::string> keys;
  keys.reserve(nodes.size());
  int32_t previous = nodes.empty() ? 0 : Level(nodes.front());
  for (const CNode& node : nodes) {
    keys.push_back(RelativeNodeKey(node, previous));
    previous = Level(node);
  }
  return keys;
}

}  // namespace classification
}  // namespace web_analysis
