#include "web_analysis/node_records.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <stdexcept>
#include <unordered_map>

#include "engine/sha256.h"
#include "utils/hex.h"
#include "utils/lines.h"
#include "utils/message_builder.h"

namespace web_analysis {

using classification::AttributeInfo;
using classification::AttributeMap;
using GumboQuery::CNode;

namespace {

constexpr size_t kHexDigestSize = std::tuple_size<HexDigest>::value;

// "level:kind:tag:", the head of every node record, written over `record`.
void WriteRecordHead(const CNode& node, const char* tag, std::string& record) {
  char digits[16];
  char* end =
      std::to_chars(digits, digits + sizeof digits, static_cast<int32_t>(node.UserValue())).ptr;
  record.assign(digits, static_cast<size_t>(end - digits));
  record += ':';
  record += GumboQuery::NodeTypeName(node.Type());
  record += ':';
  record += tag;
  record += ':';
}

const char* TagName(const CNode& node) {
  const GumboNode* raw = node.RawNode();
  return raw->type == GUMBO_NODE_ELEMENT ? gumbo_normalized_tagname(raw->v.element.tag) : "";
}

// Attributes whose names begin with this have no record (as in classification::AttributeMap).
constexpr std::string_view kLeftOutPrefix = "wfd-";

}  // namespace

HexDigest Sha256HexDigest(Sha256& context) {
  const Sha256::DigestBytes digest = context.Final();
  HexDigest hex;
  utils::ToHexInto(digest.data(), digest.size(), hex.data());
  return hex;
}

HexDigest Sha256HexDigest(const void* bytes, size_t length) {
  Sha256 context;
  context.Update(bytes, length);
  return Sha256HexDigest(context);
}

std::string Sha256Hex(const void* bytes, size_t length) {
  const HexDigest hex = Sha256HexDigest(bytes, length);
  return std::string(View(hex));
}

// The record digests of the nodes of one list, made with buffers that live as long as the
// writer: the normalised text, the record text, one element's attributes in name order, the
// digest of every attribute name met, and the digests of element records met before (pages
// repeat their elements far more than their texts). Produces the digests of the public
// functions below, without a string per digest or a map per element.
class NodeRecordWriter {
 public:
  // A node's record digest, and the digest of that digest text that a list digest
  // concatenates.
  struct Digests {
    HexDigest record;
    HexDigest entry;
  };

  NodeRecordWriter() : m_emptyDigest(Sha256HexDigest("", 0)) {}

  // The digests of the node at `position`; "Incorrect node: <position>" for a kind other than
  // element, text and CDATA.
  Digests Node(size_t position, const CNode& node) {
    switch (node.Type()) {
      case CNode::NODE_ELEMENT: {
        const char* tag = TagName(node);
        // The root's own attributes never count.
        const HexDigest attributes =
            std::strcmp(tag, "html") == 0 ? m_emptyDigest : AttributesDigest(node);
        WriteRecordHead(node, tag, m_record);
        m_record += View(attributes);
        const auto known = m_elements.find(m_record);
        if (known != m_elements.end()) return known->second;
        const Digests digests = OfRecord();
        if (m_elements.size() < kMaxKnownElements) m_elements.emplace(m_record, digests);
        return digests;
      }
      case CNode::NODE_TEXT:
      case CNode::NODE_CDATA: {
        const HexDigest text = NormalizedDigest(node.RawNode()->v.text.text);
        WriteRecordHead(node, "", m_record);
        m_record += View(text);
        return OfRecord();
      }
      default: {
        MessageBuilder message;
        message.Append("Incorrect node: ").AppendNumber(static_cast<uint64_t>(position));
        throw std::runtime_error(message.Text());
      }
    }
  }

 private:
  struct Attribute {
    std::string_view name;  // into the document
    uint64_t index;
  };

  // HashAttributes of the element's attribute map, from its attributes in name order.
  HexDigest AttributesDigest(const CNode& node) {
    const GumboVector& attributes = node.RawNode()->v.element.attributes;
    m_attributes.clear();
    for (unsigned int i = 0; i < attributes.length; ++i) {
      const auto* attribute = static_cast<const GumboAttribute*>(attributes.data[i]);
      if (std::string_view(attribute->name).substr(0, kLeftOutPrefix.size()) == kLeftOutPrefix) {
        continue;
      }
      m_attributes.push_back({attribute->name, i});
    }
    if (m_attributes.empty()) return m_emptyDigest;
    // gumbo keeps the first attribute of a name and drops the others, so the names are
    // distinct, as the keys of an attribute map are.
    std::sort(m_attributes.begin(), m_attributes.end(),
              [](const Attribute& a, const Attribute& b) { return a.name < b.name; });
    Sha256 records;
    for (const Attribute& attribute : m_attributes) {
      records.Update(View(AttributeRecord(node, attribute)));
    }
    return Sha256HexDigest(records);
  }

  // HashNodeRecord of one attribute.
  HexDigest AttributeRecord(const CNode& node, const Attribute& attribute) {
    const bool hasValue = node.AttributeHasValue(attribute.index);
    const HexDigest value =
        hasValue ? NormalizedDigest(node.AttributeValueCStr(attribute.index)) : m_emptyDigest;
    Sha256 record;
    record.Update(hasValue ? "1" : "0");
    record.Update(View(NameDigest(attribute.name)));
    record.Update(View(value));
    return Sha256HexDigest(record);
  }

  const HexDigest& NameDigest(std::string_view name) {
    auto found = m_names.find(name);
    if (found == m_names.end()) {
      found = m_names.emplace(name, Sha256HexDigest(name.data(), name.size())).first;
    }
    return found->second;
  }

  // H(N(text)).
  HexDigest NormalizedDigest(std::string_view text) {
    m_normalized.assign(text);
    utils::NormalizeLinesInPlace(m_normalized);
    return Sha256HexDigest(m_normalized.data(), m_normalized.size());
  }

  Digests OfRecord() const {
    Digests digests;
    digests.record = Sha256HexDigest(m_record.data(), m_record.size());
    digests.entry = Sha256HexDigest(digests.record.data(), digests.record.size());
    return digests;
  }

  // Bounds the memory of the known element records (about 300 bytes each).
  static constexpr size_t kMaxKnownElements = 4096;

  const HexDigest m_emptyDigest;
  std::unordered_map<std::string, Digests> m_elements;
  std::string m_normalized;
  std::string m_record;
  std::vector<Attribute> m_attributes;
  std::unordered_map<std::string_view, HexDigest> m_names;
};

std::array<uint8_t, 32> HashStringsHex(const std::vector<std::string>& list) {
  Sha256 digests;
  for (const std::string& entry : list) {
    digests.Update(View(Sha256HexDigest(entry.data(), entry.size())));
  }
  return digests.Final();
}

std::string HashNodeRecord(const AttributeInfo& attribute) {
  std::string record;
  record.reserve(1 + 2 * kHexDigestSize);
  record += attribute.noValue ? '0' : '1';
  record += Sha256Hex(attribute.name);
  record += Sha256Hex(utils::NormalizeLinesCopy(attribute.value));
  return Sha256Hex(record);
}

std::string HashAttributes(const AttributeMap& attributes) {
  if (attributes.empty()) return Sha256EmptyHex();
  std::string records;
  records.reserve(kHexDigestSize * attributes.size());
  for (const auto& entry : attributes) records += HashNodeRecord(entry.second);
  return Sha256Hex(records);
}

std::string SerializeElementNode(const CNode& node, const AttributeMap& attributes) {
  std::string record;
  WriteRecordHead(node, node.Tag().c_str(), record);
  return Sha256Hex(record + HashAttributes(attributes));
}

std::string SerializeNode(const CNode& node, const std::string& text) {
  std::string record;
  WriteRecordHead(node, node.Tag().c_str(), record);
  return Sha256Hex(record + Sha256Hex(utils::NormalizeLinesCopy(text)));
}

void AddNodeRecord(size_t position, const CNode& node, std::vector<std::string>& records) {
  NodeRecordWriter writer;
  records.emplace_back(View(writer.Node(position, node).record));
}

std::string HashNodesHex(const std::vector<CNode>& nodes) {
  NodeRecordWriter writer;
  Sha256 entries;
  for (size_t i = 0; i < nodes.size(); ++i) entries.Update(View(writer.Node(i, nodes[i]).entry));
  return std::string(View(Sha256HexDigest(entries)));
}

}  // namespace web_analysis
