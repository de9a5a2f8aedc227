// phishing::analysis::Template: an HTML node template with its name from the rule file, filed in
// the template table under its selection key, the hexadecimal text of its structure digest.
// The table is filled during one database load and only read afterwards; a template is
// immutable, so any number of threads may match it at once.
#ifndef ENGINE_TEMPLATE_H_
#define ENGINE_TEMPLATE_H_

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/compiler/template_info.h"
#include "engine/node_template.h"
#include "gumbo_query/node.h"

namespace phishing {
namespace analysis {

class Template {
 public:
  // Takes the name over and builds the node template from the rule-file entry.
  explicit Template(compiler::TemplateInfo&& info);
  // Builds the node template from a template HTML text (NodeTemplate::FromHtml).
  Template(std::string&& name, const std::string& html);

  const std::string& GetName() const { return name; }
  // The lower-case hexadecimal text of the structure digest.
  std::string GetKey() const;
  bool Match(const std::vector<GumboQuery::CNode>& nodes) const;

 private:
  std::string name;
  NodeTemplate nodeTemplate;
};

// Templates by selection key, each vector in the order the templates were added.
using TemplateTable = std::unordered_map<std::string, std::vector<std::shared_ptr<Template>>>;

}  // namespace analysis
}  // namespace phishing

#endif  // ENGINE_TEMPLATE_H_
