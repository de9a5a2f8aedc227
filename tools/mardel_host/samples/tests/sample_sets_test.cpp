// The bundled sample sets: their descriptions agree with the sample pages they were made from,
// the manifest names files that exist, and both built sets load through the built module.
#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/writer.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "engine/compiler/rule_file_writer.h"
#include "engine/node_template.h"
#include "engine/sha256.h"
#include "tools/mardel_host/tests/host_process.h"
#include "utils/files.h"
#include "utils/hex.h"

namespace {

using mardel_host::testing::HostRun;
using mardel_host::testing::ModuleOption;
using mardel_host::testing::RunHost;

const std::string kSamples = MARDEL_SAMPLES_SOURCE_DIR;
const std::string kSets = MARDEL_SAMPLE_SETS_DIR;

// A parse error is reported with EXPECT because ASSERT cannot be used in a function that returns a
// value. The test therefore goes on with whatever was parsed, and the callers check the size or
// kind of what they read.
Json::Value ReadJson(const std::string& path) {
  Json::CharReaderBuilder builder;
  Json::Value value;
  std::string errors;
  std::istringstream in(utils::ReadFile(path));
  EXPECT_TRUE(Json::parseFromStream(builder, in, &value, &errors)) << path << ": " << errors;
  return value;
}

// An empty indentation puts the value on one line, so the layout of the source file does not
// matter. JsonCpp keeps object members sorted by key, so their order in the file does not matter
// either; the order of array elements does.
std::string Compact(const Json::Value& value) {
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  return Json::writeString(writer, value);
}

// Rebuilds the entry from the page and compares it with the one stored in each set. A change to
// the page, or to how templates are made or written, can therefore call for a new entry in both
// set files.
TEST(SampleSetsTest, TemplateEntryIsMadeFromItsTemplatePage) {
  const auto made = phishing::analysis::NodeTemplate::FromHtml(
      utils::ReadFile(kSamples + "/templates/message_centre.html"));
  Json::Value expected;
  phishing::compiler::WriteTemplate(expected, made.ToTemplateInfo("nordbank_message_centre"));
  for (const char* set : {"set_a.json", "set_b.json"}) {
    SCOPED_TRACE(set);
    const Json::Value templates = ReadJson(kSamples + "/" + set)["rules"]["templates"];
    ASSERT_EQ(templates.size(), 1u);
    EXPECT_EQ(Compact(templates[0]), Compact(expected["templates"][0]));
  }
}

// The digest covers the whole page as read, so even a changed space in silent_rule.html needs a
// new record in both sets. The comparison is between texts, so the case of the hex letters counts
// as well.
TEST(SampleSetsTest, HashRecordIsTheDigestOfItsPage) {
  const std::string page = utils::ReadFile(kSamples + "/pages/silent_rule.html");
  const auto digest = Sha256::Digest(page.data(), page.size());
  for (const char* set : {"set_a.json", "set_b.json"}) {
    SCOPED_TRACE(set);
    const Json::Value hashes = ReadJson(kSamples + "/" + set)["hashes"];
    ASSERT_EQ(hashes.size(), 1u);
    EXPECT_EQ(hashes[0]["html"].asString(), utils::ToHex(digest.data(), digest.size()));
  }
}

TEST(SampleSetsTest, ManifestNamesExistingFilesAndAnswersOfBothSets) {
  const Json::Value manifest = ReadJson(kSamples + "/pages.json");
  ASSERT_TRUE(manifest.isArray());
  // A lower bound: pages can be added without touching this test, but dropping below 11 fails it.
  EXPECT_GE(manifest.size(), 11u);
  for (const Json::Value& sample : manifest) {
    SCOPED_TRACE(sample["name"].asString());
    EXPECT_TRUE(std::filesystem::is_regular_file(kSamples + "/pages/" + sample["page"].asString()));
    EXPECT_FALSE(sample["url"].asString().empty());
    // JsonCpp gives a null value for a member that is absent, so leaving out the content type
    // passes just like writing null. The same holds for the certificate below.
    EXPECT_TRUE(sample["content_type"].isNull() || sample["content_type"].isString());
    if (!sample["certificate"].isNull()) {
      EXPECT_TRUE(std::filesystem::is_regular_file(std::string(MARDEL_CERTIFICATES_DIR) + "/" +
                                                   sample["certificate"].asString()));
    }
    // Checks only that an answer is given as a text for each set, not that the answer is right.
    EXPECT_TRUE(sample["set_a"].isString());
    EXPECT_TRUE(sample["set_b"].isString());
  }
}

TEST(SampleSetsTest, BothSetsLoadThroughTheSessionFactory) {
  // The first pair is spelled out so that the element type of the list can be deduced; the second
  // is then converted to it.
  for (const auto& [set, commit] :
       {std::pair<const char*, const char*>{"set_a", "sample-a"}, {"set_b", "sample-b"}}) {
    SCOPED_TRACE(set);
    const HostRun run = RunHost(ModuleOption() + " load '" + kSets + "/" + set + "'");
    EXPECT_EQ(run.exit_code, 0) << run.out;
    // Ties the folder to the database inside it: loading set_a must print "database: commit
    // sample-a", so two swapped sets would fail here even though both load.
    EXPECT_NE(run.out.find(std::string("database: commit ") + commit), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("host references: balanced\n"), std::string::npos) << run.out;
  }
}

}  // namespace
