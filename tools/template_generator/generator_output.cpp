/*
 * Turns generated templates into one JSON document and that document into text. Each template is
 * handled twice: its text is parsed into a node template for the rule-file part, and its origin is
 * recorded in the "generated" part. The first step may fail for a text and the second still runs,
 * so the two arrays can differ in length; entries are to be matched by hash, not by index.
 */
#include "tools/template_generator/generator_output.h"

#include <json/writer.h>

#include <exception>
#include <vector>

#include "engine/compiler/rule_file_writer.h"
#include "engine/node_template.h"
#include "utils/message_builder.h"

namespace template_generator {
namespace {

using web_analysis::classification::GeneratedTemplate;
using web_analysis::classification::Position;

constexpr int kWarning = 500;

// A span from 5 to 9 that is quoted becomes [5, 9, true]. The explicit array type makes an empty
// list come out as [] instead of null.
Json::Value PositionsValue(const std::vector<Position>& positions) {
  Json::Value list(Json::arrayValue);
  for (const Position& position : positions) {
    Json::Value span(Json::arrayValue);
    span.append(Json::UInt64(position.start));
    span.append(Json::UInt64(position.end));
    span.append(position.quoted);
    list.append(std::move(span));
  }
  return list;
}

// `urlPaths` may be null, and then the entry has no "url_paths" key at all.
Json::Value GeneratedValue(const GeneratedTemplate& generated,
                           const web_analysis::classification::UrlPaths* urlPaths) {
  Json::Value entry(Json::objectValue);
  entry["hash"] = generated.hash;
  entry["url"] = generated.url;
  Json::Value& urls = entry["urls"] = Json::Value(Json::arrayValue);
  // The set yields the URLs in ascending order, each once, so the output does not depend on the
  // order of the pages in the group.
  for (const std::string& url : generated.urls) urls.append(url);
  entry["domains"] = Json::UInt64(generated.domains);
  entry["attribute_positions"] = PositionsValue(generated.attributePositions);
  entry["text_positions"] = PositionsValue(generated.textPositions);
  entry["text"] = generated.text;
  if (urlPaths) {
    // Created before the lookup, so the key is present as an empty object even when the map knows
    // none of the URLs.
    Json::Value& paths = entry["url_paths"] = Json::Value(Json::objectValue);
    for (const std::string& url : generated.urls) {
      const auto found = urlPaths->find(url);
      if (found != urlPaths->end()) paths[url] = found->second;
    }
  }
  return entry;
}

// Appends the rule-file entry of the template's node template, when one can be built.
void AppendTemplateEntry(const GeneratedTemplate& generated, Json::Value& document,
                         const std::shared_ptr<ml::ITracer2>& tracer) {
  // Covers parsing, conversion and writing together, so a standard exception from one template
  // costs that entry alone and the loop over the others goes on.
  try {
    const auto nodeTemplate = phishing::analysis::NodeTemplate::FromHtml(generated.text);
    phishing::compiler::WriteTemplate(document, nodeTemplate.ToTemplateInfo(generated.hash));
  } catch (const std::exception& e) {
    // Without a tracer the failure shows only as the entry's absence from "templates".
    if (tracer) {
      MessageBuilder message;
      message.Append("Cannot make node template for url: ")
          .Append(generated.url)
          .Append(". Description: ")
          .Append(e.what());
      tracer->Trace(message.Text().c_str(), kWarning);
    }
  }
}

}  // namespace

Json::Value MakeOutputDocument(const web_analysis::classification::GeneratedTemplates& templates,
                               const web_analysis::classification::UrlPaths* urlPaths,
                               const std::shared_ptr<ml::ITracer2>& tracer) {
  Json::Value document(Json::objectValue);
  // Set up front so that "templates" is an array even when no template gets an entry.
  document["templates"] = Json::Value(Json::arrayValue);
  // This reference stays valid while AppendTemplateEntry writes to the document, since a JsonCpp
  // object keeps its members in a map whose elements do not move.
  Json::Value& generated = document["generated"] = Json::Value(Json::arrayValue);
  for (const GeneratedTemplate& entry : templates) {
    AppendTemplateEntry(entry, document, tracer);
    generated.append(GeneratedValue(entry, urlPaths));
  }
  return document;
}

std::string WriteOutputDocument(const Json::Value& document) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "  ";
  builder["emitUTF8"] = false;
  return Json::writeString(builder, document) + "\n";
}

}  // namespace template_generator
