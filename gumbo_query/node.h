// CNode: a two-word value handle on one node of a gumbo tree owned by a CDocument. It reads
// kinds, names, attributes, texts and source offsets from the tree on demand and never owns
// memory. A handle dangles once its document is parsed again, reset or destroyed. Handles of
// one tree may be read from several threads while nobody parses or destroys the document.
#ifndef GUMBO_QUERY_NODE_H_
#define GUMBO_QUERY_NODE_H_

#include <gumbo.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace GumboQuery {

class CSelection;
class CSelector;

class CNode {
 public:
  // Values of gumbo's node types.
  enum NodeType : uint32_t {
    NODE_DOCUMENT = 0,
    NODE_ELEMENT = 1,
    NODE_TEXT = 2,
    NODE_CDATA = 3,
    NODE_COMMENT = 4,
    NODE_WHITESPACE = 5,
    NODE_TEMPLATE = 6,
  };

  explicit CNode(GumboNode* node = nullptr) : node_(node) {}

  bool IsValid() const { return node_ != nullptr; }
  GumboNode* RawNode() const { return node_; }
  uint32_t UserValue() const { return user_value_; }
  void SetUserValue(uint32_t value) { user_value_ = value; }

  // Every accessor below throws std::logic_error on an invalid handle; the attribute accessors
  // taking an index throw std::out_of_range when it is not below AttributeCount().
  NodeType Type() const;
  std::string Tag() const;

  CNode Parent() const;
  CNode NextSibling() const;
  CNode PrevSibling() const;
  uint64_t ChildCount() const;
  CNode ChildAt(uint64_t i) const;

  uint64_t AttributeCount() const;
  std::string AttributeName(uint64_t i) const;
  std::string AttributeValue(uint64_t i) const;
  // The parser's NUL-terminated copy of the value.
  const char* AttributeValueCStr(uint64_t i) const;
  bool AttributeHasValue(uint64_t i) const;
  uint64_t AttributeNameStart(uint64_t i) const;
  uint64_t AttributeNameEnd(uint64_t i) const;
  uint64_t AttributeValueStart(uint64_t i) const;
  uint64_t AttributeValueEnd(uint64_t i) const;
  // First attribute whose name equals `name` byte for byte.
  bool GetAttribute(std::string_view name, std::string& value) const;
  // First attribute whose name satisfies `predicate`.
  bool FindAttribute(const std::function<bool(std::string_view)>& predicate,
                     std::string& value) const;

  // Decoded text of the subtree (text and CDATA nodes below elements, in document order).
  std::string Text() const;
  // Text of the direct text and CDATA children of an element.
  std::string OwnText() const;
  // (content start, content end) of the direct text and CDATA children of an element.
  std::vector<std::pair<uint64_t, uint64_t>> TextRanges() const;

  // Byte offsets into the parsed text; 0 for documents, comments, whitespace and templates.
  uint64_t StartPos() const;
  uint64_t EndPos() const;
  uint64_t ContentStart() const;
  uint64_t ContentEnd() const;
  // The bytes of `source` that `node` covers, cut at the end of `source`; throws
  // std::out_of_range when the node starts beyond it.
  static std::string SourceText(std::string_view source, const CNode& node);

  bool IsFromSource() const;
  bool IsInsertedByParser() const;

  // Matches among this node and its descendants; Find by text throws the parser's errors.
  CSelection Find(const std::string& selector) const;
  CSelection Find(const CSelector& selector) const;

 private:
  const GumboNode& Checked() const;
  const GumboAttribute& CheckedAttribute(uint64_t i) const;

  GumboNode* node_ = nullptr;
  uint32_t user_value_ = 0;
};

// Name of a node kind ("NODE_ELEMENT" ...); throws std::runtime_error "Unknown type: N".
const char* NodeTypeName(uint32_t type);

// Orders nodes by start position, then by end position; usable as a function and as the
// comparator of ordered containers (std::set<CNode, CSourceOrderLess>).
struct CSourceOrderLess {
  bool operator()(const CNode& a, const CNode& b) const;
};
inline constexpr CSourceOrderLess SourceOrderLess{};

}  // namespace GumboQuery

#endif  // GUMBO_QUERY_NODE_H_
