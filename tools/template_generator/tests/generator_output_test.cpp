/*
 * Checks the JSON document that MakeOutputDocument builds and WriteOutputDocument turns into text.
 * The tests feed in hand-made templates, parse the written text again and look at its two lists:
 * "templates", whose entries can be read back as node templates, and "generated", which records
 * what those came from. The lists may differ in length, because a text that gives no node template
 * is left out of the first but kept in the second.
 */
#include "tools/template_generator/generator_output.h"

#include <gtest/gtest.h>
#include <json/reader.h>

#include <memory>
#include <sstream>
#include <string>

#include "engine/compiler/json_rule_file.h"
#include "engine/node_template.h"
#include "engine/placeholder_guid.h"
#include "testing/web_analysis/recording_tracer.h"

namespace template_generator {
namespace {

using web_analysis::classification::GeneratedTemplate;
using web_analysis::classification::GeneratedTemplates;
using web_analysis::classification::UrlPaths;

Json::Value Parse(const std::string& text) {
  Json::Value value;
  std::istringstream in(text);
  std::string errors;
  EXPECT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &value, &errors)) << errors;
  return value;
}

GeneratedTemplates TwoTemplates() {
  GeneratedTemplates templates(2);
  GeneratedTemplate& good = templates.front();
  good.hash = std::string(64, 'a');
  good.url = "https://a.com/x";
  good.urls = {"https://a.com/x", "https://b.com/y"};
  // These spans need not fit the text below; the test only follows them into the document, where
  // each becomes a [start, end, flag] array.
  good.attributePositions = {{9, 14, true}};
  good.textPositions = {{16, 21, false}};
  good.text = "<p title=\"" + std::string(web_analysis::classification::PlaceholderGuid()) +
              "\">\xff fixed</p>";
  good.domains = 2;
  GeneratedTemplate& empty = templates.back();
  empty.hash = std::string(64, 'b');
  empty.url = "https://c.com/z";
  empty.urls = {"https://c.com/z"};
  // Blanks and a comment leave nothing to match, so making a node template from this text fails.
  empty.text = "  <!-- only a comment -->  ";
  return templates;
}

TEST(GeneratorOutputTest, RuleFileEntriesAndWhatTheyCameFrom) {
  auto tracer = std::make_shared<web_testing::RecordingTracer>();
  // The second key belongs to no template, and the second url of the first template has no path
  // here, so neither may show up in url_paths.
  const UrlPaths paths = {{"https://a.com/x", "/c/x.html"}, {"https://other.com", "/c/o.html"}};
  const Json::Value document =
      Parse(WriteOutputDocument(MakeOutputDocument(TwoTemplates(), &paths, tracer)));

  // Only the first text makes a node template; the second is traced and left out.
  ASSERT_EQ(document["templates"].size(), 1u);
  phishing::compiler::ArrayCursor cursor(document["templates"]);
  const auto info = ReadTemplate(cursor);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->name, std::string(64, 'a'));
  const auto fromFile = phishing::analysis::NodeTemplate::FromTemplateInfo(*info);
  // The title value is a placeholder and accepts anything, while the fixed text after the 0xff
  // byte must still match.
  EXPECT_TRUE(fromFile.MatchHtml("<p title=\"anything\">\xff fixed</p>"));
  EXPECT_FALSE(fromFile.MatchHtml("<p title=\"anything\">\xff other</p>"));
  ASSERT_EQ(tracer->Lines().size(), 1u);
  EXPECT_EQ(tracer->Lines()[0].level, 500);
  EXPECT_EQ(tracer->Lines()[0].text,
            "Cannot make node template for url: https://c.com/z. Description: Empty template");

  const Json::Value& generated = document["generated"];
  ASSERT_EQ(generated.size(), 2u);
  const Json::Value& first = generated[0];
  EXPECT_EQ(first["hash"], std::string(64, 'a'));
  EXPECT_EQ(first["url"], "https://a.com/x");
  EXPECT_EQ(first["urls"].size(), 2u);
  EXPECT_EQ(first["domains"], 2);
  EXPECT_EQ(first["attribute_positions"], Parse("[[9, 14, true]]"));
  EXPECT_EQ(first["text_positions"], Parse("[[16, 21, false]]"));
  EXPECT_EQ(first["url_paths"], Parse("{\"https://a.com/x\": \"/c/x.html\"}"));
  // A byte that is not UTF-8 is written as U+FFFD, so the document stays valid JSON.
  EXPECT_NE(first["text"].asString().find("\xef\xbf\xbd fixed"), std::string::npos);
  // No url of the second template has a path, which gives an empty object; the member is missing
  // only when no path map was passed at all.
  EXPECT_EQ(generated[1]["url_paths"], Json::Value(Json::objectValue));
}

TEST(GeneratorOutputTest, NoTemplatesStillGiveBothLists) {
  const Json::Value document = Parse(WriteOutputDocument(MakeOutputDocument({}, nullptr, nullptr)));
  EXPECT_EQ(document, Parse("{\"templates\": [], \"generated\": []}"));
  const Json::Value withoutPaths =
      Parse(WriteOutputDocument(MakeOutputDocument(TwoTemplates(), nullptr, nullptr)));
  EXPECT_FALSE(withoutPaths["generated"][0].isMember("url_paths"));
}

}  // namespace
}  // namespace template_generator
