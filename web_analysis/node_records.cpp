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

// Appends "level:kind:tag:", the head of every node record, to `record`.
void AppendRecordHead(const CNode& node, const char* tag, std::string& record) {
  char digits[16];
  char* end =
      std::to_chars(digits, digits + sizeof digits, static_cast<int32_t>(node.UserValue())).ptr;
  record.append(digits, static_cast<size_t>(end - digits));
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
  const Sha256::DigestBytes digest = Sha256::Digest(bytes, length);
  HexDigest hex;
  utils::ToHexInto(digest.data(), digest.size(), hex.data());
  return hex;
}

std::string Sha256Hex(const void* bytes, size_t length) {
  const HexDigest hex = Sha256HexDigest(bytes, length);
  return std::string(View(hex));
}

// Digest texts of many messages at once (Sha256::DigestMany): the messages are appended to
// one buffer, then digested together.
class DigestBatch {
 public:
  void Clear() {
    m_bytes.clear();
    m_ends.clear();
  }
  // Starts a message; append its bytes with Bytes() until the next Start or Digest.
  size_t Start() {
    m_ends.push_back(m_bytes.size());
    return m_ends.size() - 1;
  }
  std::string& Bytes() { return m_bytes; }
  bool Empty() const { return m_ends.empty(); }

  // The digest text of every message, in the order they were started.
  const std::vector<HexDigest>& Digest() {
    const size_t count = m_ends.size();
    m_views.resize(count);
    for (size_t i = 0; i < count; ++i) {
      const size_t end = i + 1 < count ? m_ends[i + 1] : m_bytes.size();
      m_views[i] = std::string_view(m_bytes.data() + m_ends[i], end - m_ends[i]);
    }
    m_digests.resize(count);
    Sha256::DigestMany(m_views.data(), count, m_digests.data());
    m_hex.resize(count);
    for (size_t i = 0; i < count; ++i) {
      utils::ToHexInto(m_digests[i].data(), m_digests[i].size(), m_hex[i].data());
    }
    return m_hex;
  }

 private:
  std::string m_bytes;
  std::vector<size_t> m_ends;  // each message's start, until Digest
  std::vector<std::string_view> m_views;
  std::vector<Sha256::DigestBytes> m_digests;
  std::vector<HexDigest> m_hex;
};

// The record digests of the nodes of one list. The nodes go through in batches, each digest
// step of a batch (texts and attribute values, attribute records, attribute lists, node
// records, and the digests of those digest texts) done for all its nodes at once, so that
// independent messages share the SHA-256 units. Keeps, for as long as it lives, the digest of
// every attribute name met. Produces the digests of the public functions below.
class NodeRecordWriter {
 public:
  // A node's record digest, and the digest of that digest text that a list digest
  // concatenates.
  struct Digests {
    HexDigest record;
    HexDigest entry;
  };

  // Nodes a batch holds at most.
  static constexpr size_t kBatch = 64;

  // The digests of nodes[0, count) (count at most kBatch), the first at `position` of its
  // list, into out[0, count); "Incorrect node: <position>" for a kind other than element, text
  // and CDATA.
  void Write(const CNode* nodes, size_t count, size_t position, Digests* out) {
    Prepare(nodes, count, position);
    DigestValues();
    DigestAttributeLists();
    DigestRecords(nodes, out);
  }

 private:
  struct Attribute {
    std::string_view name;  // into the document
    bool hasValue;
    size_t value;  // its message among the values, when it has one
  };
  struct Node {
    bool element;
    size_t firstAttribute;  // its attributes in name order, in m_attributes
    size_t attributes;
    size_t inner;  // a text's message among the values; an element's among the lists
  };

  // Lists each node's texts and attributes and starts the messages of texts and values.
  void Prepare(const CNode* nodes, size_t count, size_t position) {
    m_nodes.clear();
    m_attributes.clear();
    m_values.Clear();
    // The batch's nodes are far apart in memory: ask for all of them before reading any.
    for (size_t i = 0; i < count; ++i) __builtin_prefetch(nodes[i].RawNode());
    for (size_t i = 0; i < count; ++i) {
      const CNode& node = nodes[i];
      Node work{};
      switch (node.Type()) {
        case CNode::NODE_ELEMENT:
          work.element = true;
          work.firstAttribute = m_attributes.size();
          // The root's own attributes never count.
          if (std::strcmp(TagName(node), "html") != 0) AddAttributes(node);
          work.attributes = m_attributes.size() - work.firstAttribute;
          break;
        case CNode::NODE_TEXT:
        case CNode::NODE_CDATA:
          work.inner = AddNormalized(m_values, node.RawNode()->v.text.text);
          break;
        default: {
          MessageBuilder message;
          message.Append("Incorrect node: ").AppendNumber(static_cast<uint64_t>(position + i));
          throw std::runtime_error(message.Text());
        }
      }
      m_nodes.push_back(work);
    }
  }

  // The element's attributes in name order, without the "wfd-" ones (classification::
  // AttributeMap). gumbo keeps the first attribute of a name and drops the others, so the
  // names are distinct, as the keys of an attribute map are.
  void AddAttributes(const CNode& node) {
    const size_t first = m_attributes.size();
    const GumboVector& attributes = node.RawNode()->v.element.attributes;
    for (unsigned int i = 0; i < attributes.length; ++i) {
      const auto* attribute = static_cast<const GumboAttribute*>(attributes.data[i]);
      const std::string_view name(attribute->name);
      if (name.substr(0, kLeftOutPrefix.size()) == kLeftOutPrefix) continue;
      const bool hasValue = node.AttributeHasValue(i);
      const size_t value = hasValue ? AddNormalized(m_values, node.AttributeValueCStr(i)) : 0;
      m_attributes.push_back({name, hasValue, value});
    }
    std::sort(m_attributes.begin() + static_cast<std::ptrdiff_t>(first), m_attributes.end(),
              [](const Attribute& a, const Attribute& b) { return a.name < b.name; });
  }

  // Starts a message of N(text) in `batch`.
  size_t AddNormalized(DigestBatch& batch, std::string_view text) {
    m_normalized.assign(text);
    utils::NormalizeLinesInPlace(m_normalized);
    const size_t message = batch.Start();
    batch.Bytes() += m_normalized;
    return message;
  }

  // H(N(value)) of the texts and values, then each attribute's record, then each element's
  // list of records: the attributes digest of every element with attributes.
  void DigestValues() {
    const std::vector<HexDigest>& values = m_values.Digest();
    m_attributeRecords.Clear();
    for (const Attribute& attribute : m_attributes) {
      m_attributeRecords.Start();
      std::string& bytes = m_attributeRecords.Bytes();
      bytes += attribute.hasValue ? '1' : '0';
      bytes += View(NameDigest(attribute.name));
      bytes += View(attribute.hasValue ? values[attribute.value] : EmptyDigest());
    }
    m_texts.resize(m_nodes.size());
    for (size_t i = 0; i < m_nodes.size(); ++i) {
      if (!m_nodes[i].element) m_texts[i] = values[m_nodes[i].inner];
    }
  }

  void DigestAttributeLists() {
    const std::vector<HexDigest>& records = m_attributeRecords.Digest();
    m_lists.Clear();
    for (Node& node : m_nodes) {
      if (!node.element || node.attributes == 0) continue;
      node.inner = m_lists.Start();
      for (size_t a = 0; a < node.attributes; ++a) {
        m_lists.Bytes() += View(records[node.firstAttribute + a]);
      }
    }
  }

  // Each node's record text, its digest and the digest of that digest text.
  void DigestRecords(const CNode* nodes, Digests* out) {
    const std::vector<HexDigest>& lists = m_lists.Digest();
    m_records.Clear();
    for (size_t i = 0; i < m_nodes.size(); ++i) {
      const Node& node = m_nodes[i];
      m_records.Start();
      AppendRecordHead(nodes[i], node.element ? TagName(nodes[i]) : "", m_records.Bytes());
      m_records.Bytes() += View(!node.element         ? m_texts[i]
                                : node.attributes > 0 ? lists[node.inner]
                                                      : EmptyDigest());
    }
    const std::vector<HexDigest>& records = m_records.Digest();
    m_entries.Clear();
    for (const HexDigest& record : records) {
      m_entries.Start();
      m_entries.Bytes() += View(record);
    }
    const std::vector<HexDigest>& entries = m_entries.Digest();
    for (size_t i = 0; i < m_nodes.size(); ++i) out[i] = {records[i], entries[i]};
  }

  const HexDigest& NameDigest(std::string_view name) {
    auto found = m_names.find(name);
    if (found == m_names.end()) {
      found = m_names.emplace(name, Sha256HexDigest(name.data(), name.size())).first;
    }
    return found->second;
  }

  // Computed once for the process: AddNodeRecord makes a writer for every node it is given.
  static const HexDigest& EmptyDigest() {
    static const HexDigest digest = Sha256HexDigest("", 0);
    return digest;
  }

  std::vector<Node> m_nodes;
  std::vector<Attribute> m_attributes;
  std::vector<HexDigest> m_texts;
  DigestBatch m_values;
  DigestBatch m_attributeRecords;
  DigestBatch m_lists;
  DigestBatch m_records;
  DigestBatch m_entries;
  std::string m_normalized;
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
  AppendRecordHead(node, node.Tag().c_str(), record);
  return Sha256Hex(record + HashAttributes(attributes));
}

std::string SerializeNode(const CNode& node, const std::string& text) {
  std::string record;
  AppendRecordHead(node, node.Tag().c_str(), record);
  return Sha256Hex(record + Sha256Hex(utils::NormalizeLinesCopy(text)));
}

void AddNodeRecord(size_t position, const CNode& node, std::vector<std::string>& records) {
  NodeRecordWriter writer;
  NodeRecordWriter::Digests digests;
  writer.Write(&node, 1, position, &digests);
  records.emplace_back(View(digests.record));
}

std::string HashNodesHex(const std::vector<CNode>& nodes) {
  NodeRecordWriter writer;
  NodeRecordWriter::Digests digests[NodeRecordWriter::kBatch];
  Sha256 entries;
  for (size_t first = 0; first < nodes.size(); first += NodeRecordWriter::kBatch) {
    const size_t count = std::min(NodeRecordWriter::kBatch, nodes.size() - first);
    writer.Write(nodes.data() + first, count, first, digests);
    for (size_t i = 0; i < count; ++i) entries.Update(View(digests[i].entry));
  }
  return std::string(View(Sha256HexDigest(entries)));
}

}  // namespace web_analysis
