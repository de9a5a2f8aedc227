// The JSON document that the template_generator program writes for the templates of one run:
// "templates", the rule-file entries of the node templates (ready to paste into a rule file's
// "templates"), and "generated", what each template was learnt from. Made once on the main
// thread after the run.
#ifndef TOOLS_TEMPLATE_GENERATOR_GENERATOR_OUTPUT_H_
#define TOOLS_TEMPLATE_GENERATOR_GENERATOR_OUTPUT_H_

#include <json/value.h>

#include <memory>
#include <string>

#include "engine/ml_tracer.h"
#include "tools/template_generator/generated_template.h"
#include "tools/template_generator/page_corpus.h"

namespace template_generator {

// {"templates": [...], "generated": [...]}. Each template becomes the rule-file entry of the
// node template built from its text, named by its hash; a text that no node template can be
// built from is traced at 500 and has no entry in "templates". Each "generated" entry holds
// "hash", "url", "urls", "domains", "attribute_positions" and "text_positions" as
// [start, end, quoted], and "text"; with `urlPaths` also "url_paths", the page path of each of
// its urls that the map knows.
Json::Value MakeOutputDocument(const web_analysis::classification::GeneratedTemplates& templates,
                               const web_analysis::classification::UrlPaths* urlPaths,
                               const std::shared_ptr<ml::ITracer2>& tracer);

// The document as indented JSON text, ending with a line break. Bytes that are not UTF-8 are
// written as U+FFFD, so the text is always valid JSON.
std::string WriteOutputDocument(const Json::Value& document);

}  // namespace template_generator

#endif  // TOOLS_TEMPLATE_GENERATOR_GENERATOR_OUTPUT_H_
