#include "gumbo_query/tag_names.h"

#include <gtest/gtest.h>
#include <gumbo.h>

#include <random>
#include <string>
#include <vector>

namespace GumboQuery {
namespace {

// gumbo's own answer for `name` lowercased, as the pre-scan looked tags up before.
GumboTag GumboAnswer(const std::string& name) {
  if (name.empty() || name.size() > 16) return GUMBO_TAG_UNKNOWN;
  std::string lower = name;
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return gumbo_tagn_enum(lower.data(), static_cast<unsigned int>(lower.size()));
}

// Every tag name, in any case and with a byte more, less or changed, and random names of
// letters, digits, dashes and high bytes.
TEST(TagNamesTest, AgreesWithGumbo) {
  std::vector<std::string> names = {
      "", std::string(1, '\0'), std::string(17, 'a'), "annotation-xml-x", "H1", "\xc3\x84"};
  for (int tag = 0; tag < GUMBO_TAG_UNKNOWN; ++tag) {
    const std::string name = gumbo_normalized_tagname(static_cast<GumboTag>(tag));
    ASSERT_EQ(TagByName(name), static_cast<GumboTag>(tag)) << name;
    std::string upper = name;
    for (char& c : upper) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    names.push_back(upper);
    names.push_back(name + "x");
    names.push_back(name + std::string(1, '\0'));
    names.push_back(name.substr(1));
    names.push_back(name.substr(0, name.size() - 1));
    std::string changed = name;
    changed.back() = static_cast<char>(changed.back() ^ 0x20);
    names.push_back(changed);
  }
  std::mt19937 random(7);
  const std::string alphabet = "abcdehilmnoprstuvABTZ0169-\x80\xff";
  for (int i = 0; i < 20000; ++i) {
    std::string name(1 + random() % 18, ' ');
    for (char& c : name) c = alphabet[random() % alphabet.size()];
    names.push_back(name);
  }
  for (const std::string& name : names) EXPECT_EQ(TagByName(name), GumboAnswer(name)) << name;
}

}  // namespace
}  // namespace GumboQuery
