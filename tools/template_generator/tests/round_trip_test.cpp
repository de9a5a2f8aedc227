// The real test of the generator: templates learnt from a corpus of two page families match
// every page they were learnt from and no page of the other family, both as built from their
// texts and as read back from the rule-file entries that the program writes.
#include <gtest/gtest.h>
#include <json/reader.h>

#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/compiler/json_rule_file.h"
#include "engine/data_providers/domains.h"
#include "engine/node_template.h"
#include "tools/template_generator/command_line.h"
#include "tools/template_generator/generation_runs.h"
#include "tools/template_generator/program.h"
#include "tools/template_generator/testing/page_families.h"
#include "tools/template_generator/testing/test_corpus.h"

namespace template_generator {
namespace {

using phishing::analysis::NodeTemplate;
using template_generator_testing::MakePageFamilies;
using template_generator_testing::PageFamilies;
using template_generator_testing::TestCorpus;
using web_analysis::classification::GeneratedTemplate;
using web_analysis::classification::GeneratedTemplates;

// Each template's urls lie in one family; it matches their pages and no page of the other
// family; every family has a template.
void ExpectMatchesItsFamilyOnly(const NodeTemplate& nodeTemplate, const std::set<std::string>& urls,
                                const PageFamilies& families, std::set<int>& covered) {
  // A failed ASSERT leaves only this helper, and the caller goes on with its next template. An
  // empty set must stop here, since the next line dereferences begin().
  ASSERT_FALSE(urls.empty());
  ASSERT_EQ(families.familyByUrl.count(*urls.begin()), 1u) << *urls.begin();
  // The first url decides the family, and the loop below holds the other urls to it. The count
  // check above keeps at() from throwing on an unknown url.
  const int family = families.familyByUrl.at(*urls.begin());
  covered.insert(family);
  for (const std::string& url : urls) {
    ASSERT_EQ(families.familyByUrl.count(url), 1u) << url;
    EXPECT_EQ(families.familyByUrl.at(url), family) << url;
    EXPECT_TRUE(nodeTemplate.MatchHtml(families.pageByUrl.at(url))) << url;
  }
  // This goes through the pages of the whole corpus description, not just those some template was
  // learnt from, so a template that is too loose shows up.
  for (const auto& [url, other] : families.familyByUrl) {
    if (other != family) {
      EXPECT_FALSE(nodeTemplate.MatchHtml(families.pageByUrl.at(url))) << url;
    }
  }
}

// Runs both generators directly and builds each matcher from the generated text, without the JSON
// that the program writes. A failure here but not in the other test points away from the rule-file
// entries.
TEST(RoundTripTest, TemplatesFromTheirTextsMatchTheirPagesOnly) {
  const PageFamilies families = MakePageFamilies();
  const TestCorpus corpus(families.files);
  auto suffixes = std::make_shared<phishing::data_providers::Domains>();
  for (template_generator::Run run : {Run::Diffs, Run::Tags}) {
    SCOPED_TRACE(run == Run::Diffs ? "diffs" : "tags");
    GeneratedTemplates templates;
    web_analysis::classification::UrlPaths urlPaths;
    if (run == Run::Diffs) {
      web_analysis::classification::GenerateTemplatesFromDiffs(
          DefaultSettings(), suffixes, {}, web_analysis::DataType::String, corpus.Directory(),
          templates, nullptr);
    } else {
      // Only this generator fills urlPaths. The paths are not checked here; the test below checks
      // them through the program's output.
      web_analysis::classification::GenerateTemplatesFromTagsMap(
          DefaultSettings(), suffixes, web_analysis::DataType::String, corpus.Directory(),
          templates, urlPaths, nullptr);
    }
    // Starts empty for each run, so a run that generates nothing, or templates of one family only,
    // fails the comparison with {0, 1} after the loop.
    std::set<int> covered;
    for (const GeneratedTemplate& generated : templates) {
      SCOPED_TRACE(generated.url);
      ExpectMatchesItsFamilyOnly(NodeTemplate::FromHtml(generated.text), generated.urls, families,
                                 covered);
    }
    EXPECT_EQ(covered, (std::set<int>{0, 1}));
  }
}

TEST(RoundTripTest, TheProgramsRuleFileEntriesMatchTheirPagesOnly) {
  const PageFamilies families = MakePageFamilies();
  const TestCorpus corpus(families.files);
  for (const char* run : {"diffs", "tags"}) {
    SCOPED_TRACE(run);
    std::ostringstream out;
    std::ostringstream err;
    ASSERT_EQ(RunProgram({run, "--corpus=" + corpus.Directory()}, out, err), kExitOk) << err.str();
    Json::Value document;
    std::istringstream text(out.str());
    std::string errors;
    ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), text, &document, &errors))
        << errors;

    // The urls of each template by its reference page's hash.
    std::map<std::string, std::set<std::string>> urlsByHash;
    for (const Json::Value& generated : document["generated"]) {
      // Two generated records with one hash would share this set, and the map would then be
      // smaller than the number of template entries, which the size check at the end reports.
      std::set<std::string>& urls = urlsByHash[generated["hash"].asString()];
      for (const Json::Value& url : generated["urls"]) urls.insert(url.asString());
      if (std::string(run) == "tags") {
        for (const std::string& url : urls) {
          // rfind with position 0 can match only at index 0, so this tests that the path begins
          // with the corpus directory.
          EXPECT_EQ(generated["url_paths"][url].asString().rfind(corpus.Directory(), 0), 0u);
        }
      } else {
        EXPECT_FALSE(generated.isMember("url_paths"));
      }
    }
    phishing::compiler::ArrayCursor cursor(document["templates"]);
    std::set<int> covered;
    uint64_t entries = 0;
    // The cursor moves through the templates array, and an empty optional ends the loop.
    while (std::optional<phishing::compiler::TemplateInfo> info = ReadTemplate(cursor)) {
      ++entries;
      SCOPED_TRACE(info->name);
      // Must come before the lookup below: operator[] would add an empty set for an unknown name
      // and so change the size compared at the end.
      ASSERT_EQ(urlsByHash.count(info->name), 1u);
      ExpectMatchesItsFamilyOnly(NodeTemplate::FromTemplateInfo(*info), urlsByHash[info->name],
                                 families, covered);
    }
    EXPECT_EQ(entries, urlsByHash.size());
    EXPECT_EQ(covered, (std::set<int>{0, 1}));
  }
}

}  // namespace
}  // namespace template_generator
