/*
 * Checks the builder from both ends: a built set is read back with the engine's DatabaseReader,
 * and faulty descriptions or files must raise errors. The round trip stays in memory, while the
 * file test creates a directory under the test temp path and removes it at the end.
 */
#include "tools/database_builder/database_builder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

#include "engine/compiler/database_reader.h"
#include "engine/compiler/memory_file_input.h"
#include "engine/compiler/tests/recording_compiler.h"
#include "utils/files.h"

namespace database_builder {
namespace {

using phishing::ExtraFieldID;
using phishing::compiler::DatabaseReader;
using phishing::compiler::MemoryFileInput;
using phishing::compiler::RecordingCompiler;

// The description mixes arrays with single values and leaves out optional keys, so the defaults
// are tested along with the given values.
TEST(DatabaseBuilder, DescriptionReadsBackThroughTheReaders) {
  DatabaseSet set = BuildDatabaseSetFromText(R"({
    "rules": {"db_version": 3, "templates": []},
    "hashes": [{"html": ")" + std::string(64, 'a') +
                                             R"(", "silent": true,
                "fields": {"organizations": ["Bank A", "Bank B"], "phishkit": "kit"}}],
    "providers": [
      {"name": "substrings", "items": [{"value": "login", "check": 2},
                                        {"value": "verify", "check": 2, "fields": {"max_errors": "1"}}]},
      {"name": "trusted_domains", "items": [{"value": "moc.elpmaxe", "check": 3, "silent": true}]}
    ]})");
  // The spaces of the input are gone because the rules are parsed and written again without
  // indentation.
  EXPECT_EQ(set.rule, R"({"db_version":3,"templates":[]})");

  RecordingCompiler compiler;
  DatabaseReader reader;
  MemoryFileInput hash(set.hash);
  reader.ReadHashFile(hash, compiler);
  MemoryFileInput data(set.data);
  reader.ReadDataFile(data, compiler);

  ASSERT_EQ(compiler.hashes.size(), 1u);
  // Two digits make one byte, so 64 times 'a' gives bytes of 0xaa; the omitted "normalized" hash
  // reads back as zeros.
  EXPECT_EQ(compiler.hashes[0].htmlHash[0], 0xaa);
  EXPECT_EQ(compiler.hashes[0].normalizedHtmlHash[0], 0);
  EXPECT_TRUE(compiler.hashes[0].silent);
  EXPECT_EQ(compiler.hashes[0].extraFields.at(ExtraFieldID::organizations),
            (std::vector<std::string>{"Bank A", "Bank B"}));
  EXPECT_EQ(compiler.hashes[0].extraFields.at(ExtraFieldID::phishkit),
            (std::vector<std::string>{"kit"}));

  // Items of all providers arrive in one list, each paired with its provider's name: two from
  // "substrings", then one from "trusted_domains" at index 2. The assertion stops the test before
  // an index could run past a shorter list.
  ASSERT_EQ(compiler.data.size(), 3u);
  EXPECT_EQ(compiler.data[0].first, "substrings");
  EXPECT_EQ(compiler.data[1].second.value, "verify");
  EXPECT_EQ(compiler.data[1].second.extraFields.at(ExtraFieldID::max_errors)[0], "1");
  EXPECT_EQ(compiler.data[2].first, "trusted_domains");
  EXPECT_EQ(compiler.data[2].second.check, 3);
  EXPECT_TRUE(compiler.data[2].second.silent);
}

// In order: broken JSON, valid JSON that is no object, a hash of 2 bytes instead of 32, a record
// without a hash, and a check one above the byte limit.
TEST(DatabaseBuilder, RejectsBadDescriptions) {
  EXPECT_THROW(BuildDatabaseSetFromText("["), std::runtime_error);
  EXPECT_THROW(BuildDatabaseSetFromText("[]"), std::runtime_error);
  EXPECT_THROW(BuildDatabaseSetFromText(R"({"hashes": [{"html": "abcd"}]})"), std::runtime_error);
  EXPECT_THROW(BuildDatabaseSetFromText(R"({"hashes": [{"silent": true}]})"), std::runtime_error);
  EXPECT_THROW(BuildDatabaseSetFromText(
                   R"({"providers": [{"name": "p", "items": [{"value": "v", "check": 256}]}]})"),
               std::runtime_error);
}

TEST(DatabaseBuilder, DescriptionFileErrorsSayWhatIsWrong) {
  const std::string directory = ::testing::TempDir() + "description_file_test";
  std::filesystem::create_directories(directory);
  const std::string empty = directory + "/empty.json";
  const std::string full = directory + "/full.json";
  utils::WriteFile(empty, "");
  utils::WriteFile(full, "{}");
  // An empty message marks the case that must succeed.
  const std::pair<std::string, std::string> cases[] = {
      {empty, "empty description: " + empty},
      {directory + "/missing.json", "cannot read " + directory + "/missing.json"},
      {directory, "cannot read " + directory},
      {full, ""}};
  for (const auto& [path, message] : cases) {
    try {
      EXPECT_EQ(ReadDescriptionFile(path), "{}") << path;
      // Reached only when the read did not throw, so a case that expected an error fails here.
      EXPECT_EQ(message, "") << path;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(e.what(), message) << path;
    }
  }
  std::filesystem::remove_all(directory);
}

}  // namespace
}  // namespace database_builder
