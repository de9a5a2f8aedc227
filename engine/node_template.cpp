/*
 * Reduces a page's node list to two digests plus a map of the nodes that may vary, and tests other
 * node lists against them. FromHtml feeds each node to AddNode, which yields either a record or a
 * Variable; Match feeds each node to CheckNode, which yields a record or compares the node with
 * its Variable. The two steps must make the same choice for the same index, since the content
 * digest covers the records in node order. FromTemplateInfo and ToTemplateInfo carry the same data
 * to and from the rule-file form.
 */
#include "engine/node_template.h"

#include <stdexcept>
#include <utility>

#include "engine/placeholder_guid.h"
#include "engine/sha256.h"
#include "utils/hex.h"
#include "utils/lines.h"
#include "utils/message_builder.h"
#include "utils/strings.h"
#include "web_analysis/classification/node_keys.h"
#include "web_analysis/classification/node_list.h"
#include "web_analysis/node_records.h"

namespace phishing {
namespace analysis {

using GumboQuery::CNode;
using web_analysis::classification::AttributeMap;
using web_analysis::classification::CollectAttributes;
using web_analysis::classification::PlaceholderGuid;

namespace {

[[noreturn]] void ThrowIncorrectNode(uint64_t index) {
  MessageBuilder message;
  message.Append("Incorrect node: ").AppendNumber(index);
  throw std::runtime_error(message.Text());
}

[[noreturn]] void ThrowEmptyTemplate() { throw std::runtime_error("Empty template"); }

bool IsText(const CNode& node) {
  return node.Type() == CNode::NODE_TEXT || node.Type() == CNode::NODE_CDATA;
}

// The root element, whose own attributes never count.
bool IsHtmlElement(const CNode& node) { return utils::ToLower(node.Tag()) == "html"; }

// The placeholder counts anywhere in the text, not only when it is the whole of it.
bool HoldsPlaceholder(const std::string& text) {
  return text.find(PlaceholderGuid()) != std::string::npos;
}

Digest StructureHashOf(const std::vector<CNode>& nodes) {
  return Sha256::Digest(web_analysis::classification::JoinNodeKeys(nodes));
}

}  // namespace

// Turns the hex digest text into the binary form that Variable stores, so that CheckNode can
// compare the two directly.
Digest HashAttributes(const AttributeMap& attributes) {
  Digest digest;
  utils::FromHex(web_analysis::HashAttributes(attributes), digest.data());
  return digest;
}

std::string MakeElementRecord(const CNode& node, const AttributeMap& attributes) {
  return web_analysis::SerializeElementNode(node, attributes);
}

// The digest is zeroed so that operator== compares defined values for entries without attributes
// too.
NodeTemplate::Variable::Variable(uint64_t index)
    : index(index), hasAttributes(false), attributesHash{} {}

NodeTemplate::Variable::Variable(uint64_t index, std::set<std::string> attributeNames,
                                 const Digest& attributesHash)
    : index(index),
      hasAttributes(true),
      attributeNames(std::move(attributeNames)),
      attributesHash(attributesHash) {}

bool NodeTemplate::Variable::operator==(const Variable& other) const {
  return index == other.index && hasAttributes == other.hasAttributes &&
         attributeNames == other.attributeNames && attributesHash == other.attributesHash;
}

NodeTemplate NodeTemplate::FromTemplateInfo(const compiler::TemplateInfo& info) {
  NodeTemplate result;
  result.structureHash = info.structureDigest;
  result.contentHash = info.digest;
  for (const compiler::TemplateInfo::Value& value : info.values) {
    // The digest decides the kind of entry. Without one the value's texts are not read, and the
    // entry fits a text node but no element other than html.
    if (value.digest) {
      std::set<std::string> names(value.texts.begin(), value.texts.end());
      result.variables.try_emplace(value.index, value.index, std::move(names), *value.digest);
    } else {
      result.variables.try_emplace(value.index, value.index);
    }
  }
  return result;
}

NodeTemplate NodeTemplate::FromHtml(const std::string& html) {
  // MatchHtml normalises lines and parses with the same flag; a difference between the two would
  // change node keys or records and so the digests.
  const std::string text = utils::NormalizeLinesCopy(html);
  if (text.empty()) ThrowEmptyTemplate();
  std::vector<CNode> nodes;
  const auto document = web_analysis::classification::ParseHtmlNodes(text, true, nodes);
  if (nodes.empty()) ThrowEmptyTemplate();
  if (nodes.size() == 3) {
    // Only the html, head and body elements: refused unless one of them was written.
    std::vector<CNode> written;
    web_analysis::classification::CollectNodes(document->Root(), false, written);
    if (written.empty()) ThrowEmptyTemplate();
  }
  NodeTemplate result;
  result.structureHash = StructureHashOf(nodes);
  std::vector<std::string> records;
  records.reserve(nodes.size());
  // The list position is the index under which a variable is entered, and Match looks it up by the
  // same position.
  for (size_t i = 0; i < nodes.size(); ++i) AddNode(i, nodes[i], records, result.variables);
  result.contentHash = web_analysis::HashStringsHex(records);
  return result;
}

bool NodeTemplate::Match(const std::vector<CNode>& nodes) const {
  // Compared first, so a page of another shape is turned away before a record is built, and
  // CheckNode can throw for an odd node kind only after the structure has matched.
  if (StructureHashOf(nodes) != structureHash) return false;
  std::vector<std::string> records;
  records.reserve(nodes.size());
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (!CheckNode(i, nodes[i], records)) return false;
  }
  // Varying nodes leave no record on either side: a list of five nodes with one variable gives
  // four records here, as it did in FromHtml.
  return web_analysis::HashStringsHex(records) == contentHash;
}

bool NodeTemplate::MatchHtml(const std::string& html) const {
  std::vector<CNode> nodes;
  const auto document =
      web_analysis::classification::ParseHtmlNodes(utils::NormalizeLinesCopy(html), true, nodes);
  return Match(nodes);
}

compiler::TemplateInfo NodeTemplate::ToTemplateInfo(const std::string& name) const {
  compiler::TemplateInfo info;
  info.name = name;
  info.structureDigest = structureHash;
  info.digest = contentHash;
  // A variable without attributes is written without digest and texts, which is how
  // FromTemplateInfo recognises it when reading it back.
  for (const auto& [index, variable] : variables) {
    compiler::TemplateInfo::Value value;
    value.index = static_cast<uint32_t>(index);
    if (variable.HasAttributes()) {
      value.digest = variable.GetAttributesHash();
      value.texts.assign(variable.GetAttributeNames().begin(), variable.GetAttributeNames().end());
    }
    info.values.push_back(std::move(value));
  }
  return info;
}

bool NodeTemplate::CheckNode(uint64_t index, const CNode& node,
                             std::vector<std::string>& records) const {
  const bool element = node.Type() == CNode::NODE_ELEMENT;
  if (!element && !IsText(node)) ThrowIncorrectNode(index);
  const auto entry = variables.find(index);
  // An html element takes the record path even when an entry has its index, in step with AddNode,
  // which enters no variable for it.
  if (entry == variables.end() || (element && IsHtmlElement(node))) {
    web_analysis::AddNodeRecord(index, node, records);
    return true;
  }
  if (!element) return true;  // a varying text may be anything
  const Variable& variable = entry->second;
  // An entry without attribute digest leaves nothing to compare an element with.
  if (!variable.HasAttributes()) return false;
  const std::set<std::string>& names = variable.GetAttributeNames();
  AttributeMap others = CollectAttributes(node);
  // Counts the varying names found while removing them from the others. With names {href, id} and
  // a node holding href and class, present is 1 instead of 2 and the node is refused; with id
  // there as well, only class is left for the digest.
  size_t present = 0;
  for (const std::string& name : names) present += others.erase(name);
  if (present != names.size()) return false;
  return HashAttributes(others) == variable.GetAttributesHash();
}

void NodeTemplate::AddNode(uint64_t index, const CNode& node, std::vector<std::string>& records,
                           Variables& variables) {
  if (IsText(node)) {
    const std::string text = utils::NormalizeLinesCopy(node.Text());
    // One placeholder makes the whole text varying: fixed words around it go into no record, so
    // they are not compared later.
    if (HoldsPlaceholder(text)) {
      variables.try_emplace(index, index);
    } else {
      records.push_back(web_analysis::SerializeNode(node, text));
    }
    return;
  }
  if (node.Type() != CNode::NODE_ELEMENT) ThrowIncorrectNode(index);
  // Recorded with an empty attribute map and left before the placeholder search, so a placeholder
  // in an attribute of html makes no variable.
  if (IsHtmlElement(node)) {
    records.push_back(MakeElementRecord(node, AttributeMap()));
    return;
  }
  AttributeMap fixed = CollectAttributes(node);
  std::set<std::string> varying;
  // Splits the attributes in place: varying names move to their own set and the rest stays in
  // fixed. erase returns the next position, so only the other branch advances the iterator.
  for (auto it = fixed.begin(); it != fixed.end();) {
    if (HoldsPlaceholder(it->second.value)) {
      varying.insert(it->first);
      it = fixed.erase(it);
    } else {
      ++it;
    }
  }
  if (varying.empty()) {
    records.push_back(MakeElementRecord(node, fixed));
  } else {
    // Takes the place of the record. The digest covers just the attributes left in fixed: with
    // href varying and class fixed, it is the digest of class alone, the value CheckNode computes
    // after removing href.
    variables.try_emplace(index, index, std::move(varying), HashAttributes(fixed));
  }
}

}  // namespace analysis
}  // namespace phishing
