#include "web_analysis/classification/node_keys.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "web_analysis/classification/node_list.h"

namespace web_analysis {
namespace classification {

using GumboQuery::CDocument;
using GumboQuery::CNode;

namespace {

int32_t Level(const CNode& node) { return static_cast<int32_t>(node.UserValue()); }

// ":", the kind name, ":" and, for an element, the tag, in a slot of fixed size, so that a key
// is written with one copy of known length.
constexpr size_t kEndSlot = 32;
struct KeyEnd {
  char bytes[kEndSlot];
  size_t size;
};

// The key end of every kind and every tag gumbo knows: built once, then only read.
struct KeyEnds {
  KeyEnd kinds[CNode::NODE_TEMPLATE + 1];
  KeyEnd elements[GUMBO_TAG_LAST + 1];
};

KeyEnd MakeKeyEnd(const std::string& text) {
  // Gumbo's longest is ":NODE_ELEMENT:annotation-xml", 28 bytes; the tests write every tag.
  if (text.size() > kEndSlot) std::abort();
  KeyEnd end{};
  std::memcpy(end.bytes, text.data(), text.size());
  end.size = text.size();
  return end;
}

const KeyEnds& KeyEndTable() {
  static const KeyEnds table = [] {
    KeyEnds ends;
    const std::string element =
        std::string(":") + GumboQuery::NodeTypeName(CNode::NODE_ELEMENT) + ":";
    for (uint32_t type = 0; type <= CNode::NODE_TEMPLATE; ++type) {
      ends.kinds[type] = MakeKeyEnd(std::string(":") + GumboQuery::NodeTypeName(type) + ":");
    }
    for (int tag = 0; tag <= GUMBO_TAG_LAST; ++tag) {
      ends.elements[tag] =
          MakeKeyEnd(element + gumbo_normalized_tagname(static_cast<GumboTag>(tag)));
    }
    return ends;
  }();
  return table;
}

// ":", the kind name, ":" and, for an element, the tag: the part after the level.
const KeyEnd& KindAndTag(const CNode& node, const KeyEnds& ends) {
  const GumboNode* raw = node.RawNode();
  // The kind read straight from the node, once Type() has refused what it refuses.
  if (raw == nullptr || raw->type > GUMBO_NODE_TEMPLATE) node.Type();
  return raw->type == GUMBO_NODE_ELEMENT ? ends.elements[raw->v.element.tag]
                                         : ends.kinds[raw->type];
}

// The most digits and sign of a level.
constexpr size_t kLevelDigits = 11;
// Room for one key.
constexpr size_t kKeyRoom = kLevelDigits + kEndSlot;

constexpr char kTwoDigits[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the key of `node` at `out`, which has kKeyRoom bytes of room; returns its end.
char* WriteNodeKey(const CNode& node, const KeyEnds& ends, char* out) {
  const uint32_t level = node.UserValue();
  if (level < 10) {
    *out++ = static_cast<char>('0' + level);
  } else if (level < 100) {
    std::memcpy(out, kTwoDigits + 2 * level, 2);
    out += 2;
  } else {
    out = std::to_chars(out, out + kLevelDigits, static_cast<int32_t>(level)).ptr;
  }
  const KeyEnd& end = KindAndTag(node, ends);
  std::memcpy(out, end.bytes, kEndSlot);
  return out + end.size;
}

// Room for a typical key ("12:NODE_ELEMENT:div|") so that joining rarely grows the text.
constexpr size_t kTypicalKeySize = 24;
constexpr size_t kPrefetchAhead = 16;
constexpr uintptr_t kTagOffset = offsetof(GumboNode, v.element.tag);

}  // namespace

void AppendNodeKey(const CNode& node, std::string& out) {
  char key[kKeyRoom];
  out.append(key, WriteNodeKey(node, KeyEndTable(), key));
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
  char* out = buffer;
  const CNode* const end = list.data() + list.size();
  for (const CNode* node = list.data(); node != end; ++node) {
    // The nodes lie far apart in memory: each is asked for a few keys ahead, its kind and its
    // tag, which may lie on two cache lines (the address alone: the handle may be invalid).
    if (end - node > static_cast<ptrdiff_t>(kPrefetchAhead)) {
      const auto ahead = reinterpret_cast<uintptr_t>(node[kPrefetchAhead].RawNode());
      __builtin_prefetch(reinterpret_cast<const void*>(ahead));
      __builtin_prefetch(reinterpret_cast<const void*>(ahead + kTagOffset));
    }
    if (static_cast<size_t>(buffer + sizeof buffer - out) < kKeyRoom + 1) {
      joined.append(buffer, out);
      out = buffer;
    }
    out = WriteNodeKey(*node, ends, out);
    *out++ = '|';
  }
  // Every key is followed by "|", the last one's is dropped (the buffer holds it).
  if (out != buffer) --out;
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
  const KeyEnd& end = KindAndTag(node, KeyEndTable());
  std::string key(1 + end.size, level == previousLevel ? '=' : (level > previousLevel ? '+' : '-'));
  std::memcpy(&key[1], end.bytes, end.size);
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
