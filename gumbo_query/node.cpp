/*
 * Reads a gumbo tree through CNode handles: node kinds, neighbours, attributes, text and source
 * offsets. Accessors go through Checked, directly or by way of another accessor, so a null handle
 * throws before the tree is touched, and the node's type is tested before a member of gumbo's
 * union v is read. StartPos, ContentStart, ContentEnd and EndPos split a node's source range, and
 * SourceText, TextRanges and CSourceOrderLess build on them. A move past the edge of the tree
 * gives an invalid handle instead of throwing.
 */
#include "gumbo_query/node.h"

#include <cstring>
#include <stdexcept>

#include "gumbo_query/parser.h"
#include "gumbo_query/selection.h"
#include "gumbo_query/tree_walk.h"
#include "utils/message_builder.h"

namespace GumboQuery {
namespace {

constexpr uint64_t kCdataPrefixLength = 9;  // "<![CDATA["

// Whitespace nodes are left out although gumbo stores them in v.text too, so two bold elements "a"
// and "b" with a space between them read as "ab".
bool IsTextLike(const GumboNode& node) {
  return node.type == GUMBO_NODE_TEXT || node.type == GUMBO_NODE_CDATA;
}

[[noreturn]] void ThrowUnknownType(uint32_t type) {
  MessageBuilder message;
  message.Append("Unknown type: ").AppendNumber(type);
  throw std::runtime_error(message.TakeText());
}

[[noreturn]] void ThrowNoValue(uint64_t index) {
  MessageBuilder message;
  message.Append("Cannot to get value for attribute without value, index: ").AppendNumber(index);
  throw std::runtime_error(message.TakeText());
}

}  // namespace

const char* NodeTypeName(uint32_t type) {
  switch (type) {
    case CNode::NODE_DOCUMENT:
      return "NODE_DOCUMENT";
    case CNode::NODE_ELEMENT:
      return "NODE_ELEMENT";
    case CNode::NODE_TEXT:
      return "NODE_TEXT";
    case CNode::NODE_CDATA:
      return "NODE_CDATA";
    case CNode::NODE_COMMENT:
      return "NODE_COMMENT";
    case CNode::NODE_WHITESPACE:
      return "NODE_WHITESPACE";
    case CNode::NODE_TEMPLATE:
      return "NODE_TEMPLATE";
  }
  // Reached only for a value outside the enum; the callee is [[noreturn]], so no return has to
  // follow.
  ThrowUnknownType(type);
}

// (10, 20) sorts before (10, 30). Nodes with equal start and end are equivalent, so an ordered set
// keeps one of them; comments, whose positions read as 0, fall together this way.
bool CSourceOrderLess::operator()(const CNode& a, const CNode& b) const {
  uint64_t a_start = a.StartPos();
  uint64_t b_start = b.StartPos();
  if (a_start != b_start) return a_start < b_start;
  return a.EndPos() < b.EndPos();
}

const GumboNode& CNode::Checked() const {
  if (node_ == nullptr) throw std::logic_error("invalid node handle");
  return *node_;
}

const GumboAttribute& CNode::CheckedAttribute(uint64_t i) const {
  if (i >= AttributeCount()) {
    throw std::out_of_range("attribute index out of range: " + std::to_string(i));
  }
  return *static_cast<const GumboAttribute*>(node_->v.element.attributes.data[i]);
}

// The cast relies on NodeType repeating gumbo's numbers; a value above NODE_TEMPLATE, the highest
// of them, throws instead.
CNode::NodeType CNode::Type() const {
  uint32_t type = static_cast<uint32_t>(Checked().type);
  if (type > NODE_TEMPLATE) ThrowUnknownType(type);
  return static_cast<NodeType>(type);
}

// An empty result does not prove that the node is no element: gumbo's name for GUMBO_TAG_UNKNOWN
// is empty as well.
std::string CNode::Tag() const {
  const GumboNode& node = Checked();
  if (node.type != GUMBO_NODE_ELEMENT) return "";
  return gumbo_normalized_tagname(node.v.element.tag);
}

CNode CNode::Parent() const { return CNode(Checked().parent); }

// Uses the index gumbo stored in the node, so no search is needed. Children of the document, such
// as html, and of templates report no sibling, because the parent must be an element.
CNode CNode::NextSibling() const {
  const GumboNode& node = Checked();
  const GumboNode* parent = node.parent;
  if (parent == nullptr || parent->type != GUMBO_NODE_ELEMENT) return CNode();
  const GumboVector& siblings = parent->v.element.children;
  size_t next = node.index_within_parent + 1;
  if (next >= siblings.length) return CNode();
  return CNode(static_cast<GumboNode*>(siblings.data[next]));
}

CNode CNode::PrevSibling() const {
  const GumboNode& node = Checked();
  const GumboNode* parent = node.parent;
  if (parent == nullptr || parent->type != GUMBO_NODE_ELEMENT) return CNode();
  const GumboVector& siblings = parent->v.element.children;
  size_t index = node.index_within_parent;
  if (index == 0 || index > siblings.length) return CNode();
  return CNode(static_cast<GumboNode*>(siblings.data[index - 1]));
}

uint64_t CNode::ChildCount() const {
  const GumboNode& node = Checked();
  return node.type == GUMBO_NODE_ELEMENT ? node.v.element.children.length : 0;
}

CNode CNode::ChildAt(uint64_t i) const {
  if (i >= ChildCount()) return CNode();
  return CNode(static_cast<GumboNode*>(node_->v.element.children.data[i]));
}

uint64_t CNode::AttributeCount() const {
  const GumboNode& node = Checked();
  return node.type == GUMBO_NODE_ELEMENT ? node.v.element.attributes.length : 0;
}

std::string CNode::AttributeName(uint64_t i) const { return CheckedAttribute(i).name; }

std::string CNode::AttributeValue(uint64_t i) const { return CheckedAttribute(i).value; }

const char* CNode::AttributeValueCStr(uint64_t i) const { return CheckedAttribute(i).value; }

// An empty value can mean two things. For an attribute with no value gumbo points original_value
// at the same bytes as original_name, while an explicit empty string has a range of its own.
bool CNode::AttributeHasValue(uint64_t i) const {
  const GumboAttribute& attribute = CheckedAttribute(i);
  if (attribute.value[0] != '\0') return true;
  return attribute.original_value.data != attribute.original_name.data ||
         attribute.original_value.length != attribute.original_name.length;
}

uint64_t CNode::AttributeNameStart(uint64_t i) const {
  return CheckedAttribute(i).name_start.offset;
}

uint64_t CNode::AttributeNameEnd(uint64_t i) const { return CheckedAttribute(i).name_end.offset; }

uint64_t CNode::AttributeValueStart(uint64_t i) const {
  if (!AttributeHasValue(i)) ThrowNoValue(i);
  return CheckedAttribute(i).value_start.offset;
}

uint64_t CNode::AttributeValueEnd(uint64_t i) const {
  if (!AttributeHasValue(i)) ThrowNoValue(i);
  return CheckedAttribute(i).value_end.offset;
}

// `value` is written only on a match, so the caller's string keeps its content when the result is
// false. An attribute without a value still matches and yields an empty string.
bool CNode::GetAttribute(std::string_view name, std::string& value) const {
  uint64_t count = AttributeCount();
  for (uint64_t i = 0; i < count; ++i) {
    const GumboAttribute& attribute = CheckedAttribute(i);
    if (name == attribute.name) {
      value = attribute.value;
      return true;
    }
  }
  return false;
}

bool CNode::FindAttribute(const std::function<bool(std::string_view)>& predicate,
                          std::string& value) const {
  uint64_t count = AttributeCount();
  for (uint64_t i = 0; i < count; ++i) {
    const GumboAttribute& attribute = CheckedAttribute(i);
    if (predicate(attribute.name)) {
      value = attribute.value;
      return true;
    }
  }
  return false;
}

// The walk starts at the node itself, so a text node yields its own text.
std::string CNode::Text() const {
  const GumboNode* root = &Checked();
  std::string text;
  for (const GumboNode* node = root; node != nullptr; node = tree_walk::Next(node, root)) {
    if (IsTextLike(*node)) text += node->v.text.text;
  }
  return text;
}

std::string CNode::OwnText() const {
  std::string text;
  uint64_t count = ChildCount();
  for (uint64_t i = 0; i < count; ++i) {
    const GumboNode& child = *ChildAt(i).node_;
    if (IsTextLike(child)) text += child.v.text.text;
  }
  return text;
}

// For a p element at offset 0 holding "ab", a b element around "c", then "d", the result is (3, 5)
// and (13, 14); the text inside b is skipped.
std::vector<std::pair<uint64_t, uint64_t>> CNode::TextRanges() const {
  std::vector<std::pair<uint64_t, uint64_t>> ranges;
  uint64_t count = ChildCount();
  for (uint64_t i = 0; i < count; ++i) {
    CNode child = ChildAt(i);
    if (IsTextLike(*child.node_)) ranges.emplace_back(child.ContentStart(), child.ContentEnd());
  }
  return ranges;
}

uint64_t CNode::StartPos() const {
  const GumboNode& node = Checked();
  if (node.type == GUMBO_NODE_ELEMENT) return node.v.element.start_pos.offset;
  if (IsTextLike(node)) return node.v.text.start_pos.offset;
  return 0;
}

// A p element at offset 0 with the text "hi" has StartPos 0, ContentStart 3, ContentEnd 5 and
// EndPos 9.
uint64_t CNode::ContentStart() const {
  const GumboNode& node = Checked();
  if (node.type == GUMBO_NODE_ELEMENT) {
    return node.v.element.start_pos.offset + node.v.element.original_tag.length;
  }
  if (IsTextLike(node)) {
    return node.v.text.start_pos.offset + (node.type == GUMBO_NODE_CDATA ? kCdataPrefixLength : 0);
  }
  return 0;
}

uint64_t CNode::ContentEnd() const {
  const GumboNode& node = Checked();
  if (node.type == GUMBO_NODE_ELEMENT) return node.v.element.end_pos.offset;
  if (IsTextLike(node)) return ContentStart() + std::strlen(node.v.text.text);
  return 0;
}

uint64_t CNode::EndPos() const {
  const GumboNode& node = Checked();
  if (node.type == GUMBO_NODE_ELEMENT) {
    return node.v.element.end_pos.offset + node.v.element.original_end_tag.length;
  }
  // original_text covers the whole source of the node, "<![CDATA[" and "]]>" included.
  if (IsTextLike(node)) return node.v.text.start_pos.offset + node.v.text.original_text.length;
  return 0;
}

std::string CNode::SourceText(std::string_view source, const CNode& node) {
  uint64_t start = node.StartPos();
  uint64_t end = node.EndPos();
  // Covers nodes whose offsets both read 0, and keeps the unsigned end - start from wrapping.
  if (start >= end) return "";
  return std::string(source.substr(start, end - start));
}

// Not the opposite of IsInsertedByParser: this needs all flags clear, the other tests one bit, so
// a node with only other flags makes both false.
bool CNode::IsFromSource() const { return Checked().parse_flags == GUMBO_INSERTION_NORMAL; }

bool CNode::IsInsertedByParser() const {
  return (Checked().parse_flags & GUMBO_INSERTION_BY_PARSER) != 0;
}

CSelection CNode::Find(const std::string& selector) const {
  // Called for its exception alone, before a CSelection is built on a null node.
  Checked();
  return CSelection(node_).Find(selector);
}

CSelection CNode::Find(const CSelector& selector) const {
  Checked();
  return CSelection(node_).Find(selector);
}

}  // namespace GumboQuery
