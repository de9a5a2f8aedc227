// phishing::analysis::NodeTemplate: the digests that describe a family of HTML pages sharing one
// node structure and most of their content. The structure digest covers the node keys, the
// content digest the records of every fixed node; each node that varies between pages has a
// Variable entry instead of a record. A template comes from a rule-file entry or from a template
// HTML text whose varying texts and attribute values hold the placeholder GUID. A built template
// is immutable: any number of threads may match it at once.
#ifndef ENGINE_NODE_TEMPLATE_H_
#define ENGINE_NODE_TEMPLATE_H_

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/compiler/records.h"
#include "engine/compiler/template_info.h"
#include "gumbo_query/node.h"
#include "web_analysis/classification/attribute_map.h"

namespace phishing {
namespace analysis {

using compiler::Digest;

// SHA-256 of the attribute records of `attributes`, in name order; the digest of the empty text
// for none.
Digest HashAttributes(const web_analysis::classification::AttributeMap& attributes);

// The record of an element node: its level, kind and tag with the digest of `attributes`.
std::string MakeElementRecord(const GumboQuery::CNode& node,
                              const web_analysis::classification::AttributeMap& attributes);

class NodeTemplate {
 public:
  // One varying node: a text that may be anything, or an element whose named attributes may
  // hold any value while its other attributes have the digest `attributesHash`.
  class Variable {
   public:
    explicit Variable(uint64_t index);
    Variable(uint64_t index, std::set<std::string> attributeNames, const Digest& attributesHash);

    uint64_t GetIndex() const { return index; }
    bool HasAttributes() const { return hasAttributes; }
    const std::set<std::string>& GetAttributeNames() const { return attributeNames; }
    const Digest& GetAttributesHash() const { return attributesHash; }

    bool operator==(const Variable& other) const;

   private:
    uint64_t index;
    bool hasAttributes;
    std::set<std::string> attributeNames;
    Digest attributesHash;  // zero unless hasAttributes
  };

  using Variables = std::map<uint64_t, Variable>;

  // From a rule-file entry; of two value entries with one index the first counts.
  static NodeTemplate FromTemplateInfo(const compiler::TemplateInfo& info);
  // From a template HTML text. Throws std::runtime_error "Empty template" for a text without
  // written nodes, and the parser's failures unchanged.
  static NodeTemplate FromHtml(const std::string& html);

  // Whether the node list fits: the same node keys, equal fixed records, all varying attributes
  // present with equal other attributes. Throws std::runtime_error "Incorrect node: <index>" for
  // a node other than an element, text or CDATA.
  bool Match(const std::vector<GumboQuery::CNode>& nodes) const;
  // Match of the node list of an HTML text, parsed as FromHtml parses it.
  bool MatchHtml(const std::string& html) const;

  // The rule-file form, one value entry per variable in index order.
  compiler::TemplateInfo ToTemplateInfo(const std::string& name) const;

  const Digest& GetStructureHash() const { return structureHash; }
  const Digest& GetContentHash() const { return contentHash; }
  const Variables& GetVariables() const { return variables; }

  // The step of Match for the node at `index`: appends its record when it is fixed and tells
  // whether a varying node fits its entry.
  bool CheckNode(uint64_t index, const GumboQuery::CNode& node,
                 std::vector<std::string>& records) const;
  // The step of FromHtml for the node at `index`: appends its record, or enters a variable when
  // its text or an attribute value holds the placeholder.
  static void AddNode(uint64_t index, const GumboQuery::CNode& node,
                      std::vector<std::string>& records, Variables& variables);

 private:
  NodeTemplate() = default;

  Digest structureHash{};
  Digest contentHash{};
  Variables variables;
};

}  // namespace analysis
}  // namespace phishing

#endif  // ENGINE_NODE_TEMPLATE_H_
