/*
 * Pins the mapping between the text names of data checks and their enum values in both directions,
 * along with the exact errors for names and values that have no counterpart.
 */
#include "engine/compiler/data_check_type.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using phishing::compiler::DataCheckType;
using phishing::compiler::DataCheckTypeFromString;
using phishing::compiler::DataCheckTypeToString;

TEST(DataCheckTypeTest, NamesAndKinds) {
  struct Case {
    const char* name;
    DataCheckType type;
    const char* produced;
  };
  // Only "regex" comes back under another name: it is accepted as input, but the produced text is
  // "regex-default".
  const Case cases[] = {
      {"equal", DataCheckType::Equal, "equal"},
      {"regex", DataCheckType::Regex, "regex-default"},
      {"regex-default", DataCheckType::Regex, "regex-default"},
      {"include", DataCheckType::Include, "include"},
      {"domainL2", DataCheckType::DomainL2, "domainL2"},
      {"count", DataCheckType::Count, "count"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DataCheckTypeFromString(c.name), c.type) << c.name;
    EXPECT_STREQ(DataCheckTypeToString(c.type), c.produced);
  }
  EXPECT_EQ(static_cast<int>(DataCheckType::Count), 5);
}

TEST(DataCheckTypeTest, UnknownNamesThrowWithTheNameUnchanged) {
  // Near misses in case, length and trailing characters. The explicit length 6 keeps the zero byte
  // inside the string, where a plain literal would end before it.
  const std::string names[] = {"Equal",
                               "domainl2",
                               "equal ",
                               "",
                               "regex-defaul",
                               "counts",
                               std::string("equal\0", 6),
                               std::string(600, 'n')};
  for (const std::string& name : names) {
    try {
      DataCheckTypeFromString(name);
      FAIL() << name;
    } catch (const std::runtime_error& e) {
      // what() ends at the first zero byte, so the name is cut there; without one, find returns
      // npos and substr keeps the whole name.
      EXPECT_EQ(std::string(e.what()),
                "Unknown Data Check attribute " + name.substr(0, name.find('\0')));
    }
  }
}

TEST(DataCheckTypeTest, KindsWithoutNameThrow) {
  // 4 is the gap below Count, 6 lies just above it, and 255 is the largest byte.
  for (int value : {4, 6, 255}) {
    try {
      DataCheckTypeToString(static_cast<DataCheckType>(value));
      FAIL() << value;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), "Incorrect data check type: " + std::to_string(value));
    }
  }
}

}  // namespace
