/*
 * Joins a name to a node template and leaves matching and the digest behind the key to that
 * template.
 */
#include "engine/template.h"

#include <utility>

#include "utils/hex.h"

namespace phishing {
namespace analysis {

// name is declared first, so info.name has already been moved out when FromTemplateInfo gets info.
Template::Template(compiler::TemplateInfo&& info)
    : name(std::move(info.name)), nodeTemplate(NodeTemplate::FromTemplateInfo(info)) {}

Template::Template(std::string&& name, const std::string& html)
    : name(std::move(name)), nodeTemplate(NodeTemplate::FromHtml(html)) {}

std::string Template::GetKey() const {
  const Digest& digest = nodeTemplate.GetStructureHash();
  return utils::ToHex(digest.data(), digest.size());
}

bool Template::Match(const std::vector<GumboQuery::CNode>& nodes) const {
  return nodeTemplate.Match(nodes);
}

}  // namespace analysis
}  // namespace phishing
