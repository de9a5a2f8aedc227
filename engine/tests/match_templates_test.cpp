/*
 * Runs the template matcher over small pages and checks which template names come out positive. A
 * fixture turns pairs of name and HTML into templates, files them in a table under their structure
 * key, and shares that table and a recording tracer with the matcher. A page is looked up by the
 * digest of its node keys text, and the templates found there are compared with its nodes. The
 * tests also cover what can stop a page before that comparison: its content type, its size,
 * missing or badly typed items and a failed parse.
 */
#include "engine/match_templates.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/compiler/template_info.h"
#include "engine/sha256.h"
#include "testing/web_analysis/error_of.h"
#include "testing/web_analysis/extractor_builder.h"
#include "testing/web_analysis/recording_tracer.h"
#include "web_analysis/content_type.h"
#include "web_analysis/web_data_item.h"

namespace phishing {
namespace analysis {
namespace {

using web_analysis::ContentType;
using web_analysis::WebDataExtractor;
using web_analysis::WebDataItem;
using web_testing::ErrorOf;
using web_testing::ExtractorBuilder;

const char kUrl[] = "https://www.example.com/";
const std::string kTitleX = "<html><head><title>x</title></head></html>";
const std::string kTitleY = "<html><head><title>y</title></head></html>";
const std::string kForm = "<html><body><form><input name=\"a\"></form></body></html>";

std::shared_ptr<WebDataExtractor> Page(const std::string& body) {
  return ExtractorBuilder().Url(kUrl).Body(body).Build();
}

// A matcher over the (name, template text) pairs, filed as the settings file them.
struct Fixture {
  // Templates with equal keys land in one bucket of the table in the order given, so a bucket can
  // hold several templates and even several of one name.
  explicit Fixture(const std::vector<std::pair<std::string, std::string>>& templates)
      : table(std::make_shared<TemplateTable>()),
        tracer(std::make_shared<web_testing::RecordingTracer>()) {
    for (const auto& [name, html] : templates) {
      auto added = std::make_shared<Template>(std::string(name), html);
      (*table)[added->GetKey()].push_back(added);
    }
    matcher = std::make_unique<MatchTemplates>(table, tracer);
  }

  // Starts from empty results on each call, so entries of an earlier page cannot leak into the
  // next one. It is const and keeps no state of its own, which lets threads call it on one
  // fixture.
  MatchResults Run(const std::shared_ptr<WebDataExtractor>& page) const {
    MatchResults results;
    matcher->Match(page, nullptr, nullptr, results);
    return results;
  }

  // Shared with the matcher, so a template added through the matcher shows up here too.
  std::shared_ptr<TemplateTable> table;
  std::shared_ptr<web_testing::RecordingTracer> tracer;
  std::unique_ptr<MatchTemplates> matcher;
};

using Summary_t = std::vector<std::pair<std::string, bool>>;

// The names of the entries with their positive flags; every entry has id 4 and no items.
Summary_t Summary(const MatchResults& results) {
  // The pairs follow the iteration order of the results, which the expected lists give by name:
  // templates filed as x, form, y are expected as form, x, y.
  Summary_t summary;
  for (const auto& [name, result] : results) {
    EXPECT_EQ(result.id, Match::matchNodeTemplate) << name;
    EXPECT_TRUE(result.items.empty()) << name;
    summary.emplace_back(name, result.positive);
  }
  return summary;
}

TEST(MatchTemplatesTest, EveryTemplateNameGetsOneEntry) {
  const Fixture fixture({{"x", kTitleX}, {"form", kForm}, {"y", kTitleY}});
  struct Case {
    const char* page;
    std::shared_ptr<WebDataExtractor> extractor;
    Summary_t expected;
  };
  // The last two pages carry the body that fits x, so the content type alone is what keeps x
  // negative. The entries are still expected, because a name without a match is reported as false
  // rather than left out.
  const Case cases[] = {
      {"fits x", Page(kTitleX), {{"form", false}, {"x", true}, {"y", false}}},
      {"fits form", Page(kForm), {{"form", true}, {"x", false}, {"y", false}}},
      {"fits none", Page("<html><p>z</p></html>"), {{"form", false}, {"x", false}, {"y", false}}},
      {"JavaScript",
       ExtractorBuilder().Url(kUrl).Body(kTitleX).ContentTypeValue("text/javascript").Build(),
       {{"form", false}, {"x", false}, {"y", false}}},
      {"unknown type",
       ExtractorBuilder()
           .Url(kUrl)
           .Body(kTitleX)
           .Item(WebDataItem::ContentType, ContentType::Unknown)
           .Build(),
       {{"form", false}, {"x", false}, {"y", false}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Summary(fixture.Run(c.extractor)), c.expected) << c.page;
  }
  // Templates that were already in the table at construction do not appear among the features,
  // just the matcher's own name.
  EXPECT_EQ(fixture.matcher->GetFeatures(), std::vector<std::string>{"matchNodeTemplate"});
}

TEST(MatchTemplatesTest, TemplatesOfOneNameCombineByOr) {
  // Both templates share one structure and so one key.
  const Fixture fixture({{"t", kTitleX}, {"t", kTitleY}});
  ASSERT_EQ(fixture.table->size(), 1u);
  // Trying both pages guards against either template overwriting the other's answer: with kTitleY
  // the first template fails and the second fits, with kTitleX it is the other way round, and the
  // shared entry must be true both times.
  EXPECT_EQ(Summary(fixture.Run(Page(kTitleY))), (Summary_t{{"t", true}}));  // the second fits
  EXPECT_EQ(Summary(fixture.Run(Page(kTitleX))), (Summary_t{{"t", true}}));  // the first fits
}

TEST(MatchTemplatesTest, NoTemplatesAddNothing) {
  const Fixture fixture({});
  MatchResults results;
  // Stands for the entry of another matcher in the same results; it must be neither removed nor
  // reset.
  results["matchTrustedDomain"].positive = true;
  fixture.matcher->Match(Page(kTitleX), nullptr, nullptr, results);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_TRUE(results.begin()->second.positive);
}

TEST(MatchTemplatesTest, PagesAboveTheSizeLimitAreNotCompared) {
  const Fixture fixture({{"x", kTitleX}});
  const unsigned long size = kTitleX.size();  // the line-normalised body is the same text
  // The limit is inclusive. kTitleX has 42 characters, so a limit of 42 still allows the
  // comparison and a limit of 41 leaves x negative.
  for (unsigned long limit : {size, size - 1}) {
    auto page =
        ExtractorBuilder().Url(kUrl).Body(kTitleX).Item(WebDataItem::MaxHtmlSize, limit).Build();
    EXPECT_EQ(Summary(fixture.Run(page)), (Summary_t{{"x", limit == size}})) << limit;
  }
}

TEST(MatchTemplatesTest, AnEmptyNodeKeysTextIsLookedUpAsTheEmptyDigest) {
  // A template of no nodes: the digest of the empty text for its structure and its records.
  compiler::TemplateInfo info;
  info.name = "empty";
  // Both digests have to fit: the structure digest leads to the bucket, and the content digest
  // decides the match within it.
  info.structureDigest = Sha256::Digest("");
  info.digest = Sha256::Digest("");
  auto table = std::make_shared<TemplateTable>();
  (*table)[Sha256EmptyHex()].push_back(std::make_shared<Template>(std::move(info)));
  const MatchTemplates matcher(table, nullptr);
  MatchResults results;
  // The preset items take the place of what the body would give, so the matcher sees an empty node
  // keys text and no nodes although the body has a title.
  auto page = ExtractorBuilder()
                  .Url(kUrl)
                  .Body(kTitleX)
                  .Item(WebDataItem::NodeKeysText, std::string())
                  .Item(WebDataItem::Nodes, std::vector<GumboQuery::CNode>())
                  .Build();
  matcher.Match(page, nullptr, nullptr, results);
  EXPECT_EQ(Summary(results), (Summary_t{{"empty", true}}));
}

TEST(MatchTemplatesTest, AddTemplateFilesTheTemplateAndListsItsName) {
  Fixture fixture({});
  // The matcher was built on an empty table, so the template has to become visible to later calls
  // of Match without building the matcher again.
  fixture.matcher->AddTemplate("added", kForm);
  EXPECT_EQ(fixture.matcher->GetFeatures(),
            (std::vector<std::string>{"matchNodeTemplate", "added"}));
  ASSERT_EQ(fixture.table->size(), 1u);
  EXPECT_EQ(fixture.table->begin()->second.at(0)->GetName(), "added");
  EXPECT_EQ(Summary(fixture.Run(Page(kForm))), (Summary_t{{"added", true}}));
  EXPECT_EQ(Summary(fixture.Run(Page(kTitleX))), (Summary_t{{"added", false}}));
}

TEST(MatchTemplatesTest, TemplatesAreFiledUnderTheirStructureDigest) {
  const Template fromHtml("title", "<title>x</title>");
  EXPECT_EQ(fromHtml.GetName(), "title");
  EXPECT_EQ(fromHtml.GetKey(), "f079a4622723da3a9054d7e060da51df866724d80666e80f5b0e6f50db292346");
  compiler::TemplateInfo info;
  info.name = "read";
  // A digest of 32 bytes gives 64 hex digits: the first byte 0xab becomes "ab", and the 31 bytes
  // left at zero become 62 times "0". The key is thus lower case and in byte order.
  info.structureDigest[0] = 0xab;
  const Template read(std::move(info));
  EXPECT_EQ(read.GetName(), "read");
  EXPECT_EQ(read.GetKey(), "ab" + std::string(62, '0'));
}

TEST(MatchTemplatesTest, AnEmptyTablePointerIsALogicError) {
  // Only the table is required at construction; the tracer may be null, as in the test of the
  // empty digest.
  EXPECT_EQ(ErrorOf([] { MatchTemplates(nullptr, nullptr); }),
            "Logic error: templates must be set");
}

TEST(MatchTemplatesTest, BadPageItemsFailAfterTheEntriesAreMade) {
  const Fixture fixture({{"x", kTitleX}});
  struct Case {
    const char* item;
    std::shared_ptr<WebDataExtractor> page;
    const char* error;  // the start of the message
  };
  const Case cases[] = {
      {"no content type", ExtractorBuilder().Url(kUrl).EmptyItem(WebDataItem::ContentType).Build(),
       "Missing value for key: 35"},
      {"no size limit",
       ExtractorBuilder().Url(kUrl).Body(kTitleX).EmptyItem(WebDataItem::MaxHtmlSize).Build(),
       "Missing value for key: 36"},
      {"content type of another type",
       ExtractorBuilder().Url(kUrl).Item(WebDataItem::ContentType, std::string("HTML")).Build(),
       "Bad cast for key: 35, message: "},
      {"nodes of another type",
       ExtractorBuilder().Url(kUrl).Body(kTitleX).Item(WebDataItem::Nodes, 7).Build(),
       "Bad cast for key: 12, message: "},
      {"node keys of another type",
       ExtractorBuilder().Url(kUrl).Body(kTitleX).Item(WebDataItem::NodeKeysText, 7).Build(),
       "Bad cast for key: 11, message: "},
  };
  for (const Case& c : cases) {
    // Declared outside the lambda so that the entries made before the exception can still be
    // looked at afterwards.
    MatchResults results;
    const std::string error =
        ErrorOf([&] { fixture.matcher->Match(c.page, nullptr, nullptr, results); });
    // Compares just as many characters as the expected text has, because the end of a bad cast
    // message comes from the exception that caused it. For "Missing value for key: 35" that is the
    // first 25 characters.
    EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error) << c.item << ": " << error;
    // The names are entered as negative before the page items are read, so a caller that catches
    // the error still finds x, with false.
    EXPECT_EQ(Summary(results), (Summary_t{{"x", false}})) << c.item;
  }
}

// A page whose parse fails (past its budget) is traced and matches nothing; parse errors of
// any number fail no page (the stray end tags after the head add nothing to its tree).
TEST(MatchTemplatesTest, APageTheParserGivesUpOnIsTracedAndMatchesNothing) {
  std::string strays = "<html><head><title>x</title></head>";
  for (int i = 0; i < 1001; ++i) strays += "</p>";
  const Fixture fixture({{"x", kTitleX}});
  // The failure is set on the document, but the trace names item 11, the node keys text: that is
  // the item the matcher asks for, and reading it needs the document.
  const auto failing =
      ExtractorBuilder()
          .Url(kUrl)
          .Body(strays)
          .FailingItem(web_analysis::WebDataItem::Document, "HTML parsing failed (OOM)")
          .Build();
  EXPECT_EQ(Summary(fixture.Run(failing)), (Summary_t{{"x", false}}));
  EXPECT_EQ(fixture.tracer->Lines(),
            (std::vector<web_testing::TracedLine>{
                {500, "Caught exception HTML parsing failed (OOM) while reading item 11"}}));
  // The same body without the forced failure matches, which shows that the 1001 stray tags were
  // not the cause above. The tracer still holds the one line from before.
  EXPECT_EQ(Summary(fixture.Run(Page(strays))), (Summary_t{{"x", true}}));
  EXPECT_EQ(fixture.tracer->Lines().size(), 1u);
}

TEST(MatchTemplatesTest, ConcurrentPagesShareOneMatcher) {
  const Fixture fixture({{"x", kTitleX}, {"y", kTitleY}, {"form", kForm}});
  const std::string bodies[] = {kTitleX, kTitleY, kForm};
  std::vector<std::thread> threads;
  // One counter per thread, sized before the threads start, so that no two threads write to the
  // same element and nothing is reallocated under them.
  std::vector<int> fits(6, 0);
  for (size_t t = 0; t < fits.size(); ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round) {
        // Threads 0 and 3 take kTitleX, 1 and 4 kTitleY, 2 and 5 kForm.
        const MatchResults results = fixture.Run(Page(bodies[t % 3]));
        for (const auto& entry : results) fits[t] += entry.second.positive ? 1 : 0;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  // Each body fits exactly one of the three templates, so 20 rounds add up to 20 for each of the
  // six threads. A lower or higher count would mean that pages disturb each other.
  EXPECT_EQ(fits, std::vector<int>(6, 20));
}

}  // namespace
}  // namespace analysis
}  // namespace phishing
