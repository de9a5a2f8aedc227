// phishing::analysis::MatchTemplates: the matcher of "matchNodeTemplate". Every template name of
// the database gets a result of its own (id 4), negative unless one of the templates of that
// name fits the page; only the templates filed under the digest of the page's node-keys text are
// compared. The matches analyser owns it; Match only reads the shared table, so any number of
// threads may match at once. AddTemplate writes the table and must not run during matches.
#ifndef ENGINE_MATCH_TEMPLATES_H_
#define ENGINE_MATCH_TEMPLATES_H_

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/matcher.h"
#include "engine/ml_tracer.h"
#include "engine/template.h"

namespace phishing {
namespace analysis {

class MatchTemplates : public IMatcher, private ml::Traceability {
 public:
  // Throws std::runtime_error "Logic error: templates must be set" for an empty table pointer.
  MatchTemplates(std::shared_ptr<TemplateTable> templates, std::shared_ptr<ml::ITracer2> tracer);

  // Reads no data provider and no session resource. Throws "Missing value for key: " 35 or 36
  // when the content type or the size limit is missing.
  void Match(const std::shared_ptr<web_analysis::WebDataExtractor>& page,
             const std::shared_ptr<IDataProviders>& providers, const ISessionResources* resources,
             MatchResults& results) const override;
  const std::vector<std::string>& GetFeatures() const override { return features; }

  // Builds a template from an HTML text and files it in the shared table.
  void AddTemplate(const std::string& name, const std::string& html);

 private:
  // The templates filed under the digest of the page's node-keys text, or null.
  const std::vector<std::shared_ptr<Template>>* FindCandidates(
      web_analysis::WebDataExtractor& page) const;

  std::shared_ptr<TemplateTable> templates;
  std::vector<std::string> features;
  // Every name of the table once, so a page's results are set up without walking the table.
  std::set<std::string> names;
};

}  // namespace analysis
}  // namespace phishing

#endif  // ENGINE_MATCH_TEMPLATES_H_
