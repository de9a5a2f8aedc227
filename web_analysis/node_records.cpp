#include "web_analysis/node_records.h"

#include <stdexcept>

#include "engine/sha256.h"
#include "utils/hex.h"
#include "utils/lines.h"
#include "utils/message_builder.h"
#include "utils/strings.h"

namespace web_analysis {

using classification::AttributeInfo;
using classification::AttributeMap;
using GumboQuery::CNode;

namespace {

constexpr size_t kHexDigestSize = 2 * Sha256::kDigestSize;

// "level:kind:tag:", the head of every node record.
std::string RecordHead(const CNode& node) {
  std::string head = std::to_string(static_cast<int32_t>(node.UserValue()));
  head += ':';
  head += GumboQuery::NodeTypeName(node.Type());
  head += ':';
  head += node.Tag();
  head += ':';
  return head;
}

}  // namespace

std::string Sha256Hex(const void* bytes, size_t length) {
  Sha256::DigestBytes digest = Sha256::Digest(bytes, length);
  return utils::ToHex(digest.data(), digest.size());
}

std::array<uint8_t, 32> HashStringsHex(const std::vector<std::string>& list) {
  std::string digests;
  digests.reserve(kHexDigestSize * list.size());
  for (const std::string& entry : list) digests += Sha256Hex(entry);
  return Sha256::Digest(digests);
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
  return Sha256Hex(RecordHead(node) + HashAttributes(attributes));
}

std::string SerializeNode(const CNode& node, const std::string& text) {
  return Sha256Hex(RecordHead(node) + Sha256Hex(utils::NormalizeLinesCopy(text)));
}

void AddNodeRecord(size_t position, const CNode& node, std::vector<std::string>& records) {
  switch (node.Type()) {
    case CNode::NODE_ELEMENT:
      // The root's own attributes never count.
      records.push_back(utils::ToLower(node.Tag()) == "html"
                            ? SerializeElementNode(node, AttributeMap())
                            : SerializeElementNode(node, classification::CollectAttributes(node)));
      return;
    case CNode::NODE_TEXT:
    case CNode::NODE_CDATA:
      records.push_back(SerializeNode(node, node.Text()));
      return;
    default: {
      MessageBuilder message;
      message.Append("Incorrect node: ").AppendNumber(static_cast<uint64_t>(position));
      throw std::runtime_error(message.Text());
    }
  }
}

std::string HashNodesHex(const std::vector<CNode>& nodes) {
  std::vector<std::string> records;
  records.reserve(nodes.size());
  for (size_t i = 0; i < nodes.size(); ++i) AddNodeRecord(i, nodes[i], records);
  std::array<uint8_t, 32> digest = HashStringsHex(records);
  return utils::ToHex(digest.data(), digest.size());
}

}  // namespace web_analysis
