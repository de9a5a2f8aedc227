/*
 * Checks how suffix rules are loaded from a stream and from a file, and how lookups and
 * registrable domains come out of them. The first test feeds one rule text to the loader, then
 * asks the filled provider for the kind of each name. The second writes real files in a temporary
 * directory and compares the exact error texts before loading a good file.
 */
#include "tools/template_generator/suffix_file.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <memory>
#include <sstream>
#include <string>

#include "utils/files.h"
#include "utils/public_suffix.h"

namespace template_generator {
namespace {

using utils::PublicSuffixRule;

TEST(SuffixFileTest, RulesCarryTheirMarkers) {
  // Each line is a separate parsing case: comment, blank lines, text after the name, carriage
  // return, leading blanks, bare markers, and a name repeated with and without a marker.
  std::istringstream rules(
      "// a comment\n"
      "com\n"
      "\n"
      "   \t\n"
      "co.uk  trailing words are ignored\n"
      "uk\r\n"
      "*.ck\n"
      "!www.ck\n"
      "  net\n"
      "//org\n"
      "*.\n"
      "!\n"
      "com\n"
      "*.com\n");
  auto domains = std::make_shared<phishing::data_providers::Domains>();
  LoadSuffixRules(rules, "psl", *domains);
  const std::shared_ptr<phishing::IDataProvider> provider = domains;
  const struct {
    const char* name;
    PublicSuffixRule rule;
  } cases[] = {
      {"com", PublicSuffixRule::Normal},  // the first rule of a name counts
      {"co.uk", PublicSuffixRule::Normal},  {"uk", PublicSuffixRule::Normal},
      {"ck", PublicSuffixRule::Wildcard},   {"www.ck", PublicSuffixRule::Exception},
      {"net", PublicSuffixRule::Normal},    {"org", PublicSuffixRule::None},
      {"*.ck", PublicSuffixRule::None},     {"!www.ck", PublicSuffixRule::None},
      {"trailing", PublicSuffixRule::None}, {"", PublicSuffixRule::None},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(utils::GetPublicSuffixRule(provider, c.name), c.rule);
  }
  EXPECT_EQ(utils::GetRegistrableDomain(provider, "a.b.co.uk"), "b.co.uk");
  EXPECT_EQ(utils::GetRegistrableDomain(provider, "a.b.c.ck"), "b.c.ck");
  EXPECT_EQ(utils::GetRegistrableDomain(provider, "a.www.ck"), "www.ck");
}

TEST(SuffixFileTest, FileErrors) {
  namespace fs = boost::filesystem;
  const fs::path directory = fs::temp_directory_path() / fs::unique_path("psl-%%%%-%%%%");
  fs::create_directory(directory);
  const std::string missing = (directory / "missing.txt").string();
  const std::string tooLong = (directory / "long.txt").string();
  utils::WriteFile(tooLong, "com\n\n" + std::string(70000, 'a') + "\n");
  const struct {
    std::string path;
    std::string message;
  } cases[] = {
      {missing, "Can not open file: " + missing},
      {directory.string(), "Can not read file: " + directory.string()},
      {tooLong, tooLong + ":3: Key is too long."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    try {
      LoadSuffixFile(c.path);
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(e.what(), c.message);
    }
  }
  // Only now may this path exist, because the first case above needs it to be absent.
  utils::WriteFile(missing, "com\n*.ck\n");
  const std::shared_ptr<phishing::IDataProvider> loaded = LoadSuffixFile(missing);
  EXPECT_EQ(utils::GetPublicSuffixRule(loaded, "ck"), PublicSuffixRule::Wildcard);
  fs::remove_all(directory);
}

}  // namespace
}  // namespace template_generator
