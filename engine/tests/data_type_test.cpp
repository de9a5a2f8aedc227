/*
 * Checks the conversion between data type names and values in both directions, with the exact
 * message of each failure. Reading a name ignores letter case but nothing else, so a trailing
 * blank already makes it unknown. Writing a name is checked for the values 0 to 4, and those five
 * must survive the round trip through both functions.
 */
#include "engine/data_type.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace web_analysis {
namespace {

TEST(DataTypeTest, FromStringIgnoresLetterCase) {
  const std::pair<const char*, DataType::Value> cases[] = {
      {"string", DataType::String}, {"Base64", DataType::Base64},   {"HEX", DataType::Hex},
      {"binary", DataType::Binary}, {"Integer", DataType::Integer}, {"range", DataType::Range},
      {"RaNgE", DataType::Range},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(DataType::FromString(text), value) << text;
}

TEST(DataTypeTest, UnknownNamesFailWithTheNameAsGiven) {
  // Long names are cut in the message: of the 600 characters the first 508 stay and "..." follows,
  // so 511 are shown.
  const std::string long_name(600, 'Q');
  const std::pair<std::string, std::string> cases[] = {
      {"Base 64", "DataType::FromString, val=Base 64"},
      {"", "DataType::FromString, val="},
      {"string ", "DataType::FromString, val=string "},
      {long_name, "DataType::FromString, val=" + long_name.substr(0, 508) + "..."},
  };
  for (const auto& [text, error] : cases) {
    try {
      DataType::FromString(text);
      // Reached when nothing was thrown; without it a missing error would pass unnoticed.
      ADD_FAILURE() << "no error for " << text;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(e.what(), error);
    }
  }
}

TEST(DataTypeTest, ToStringNamesValuesZeroToFour) {
  const char* names[] = {"string", "base64", "hex", "binary", "integer"};
  for (uint32_t value = 0; value < 5; ++value) {
    const auto type = static_cast<DataType::Value>(value);
    EXPECT_EQ(DataType::ToString(type), names[value]);
    EXPECT_EQ(DataType::FromString(DataType::ToString(type)), type);
  }
  // 4294967295 is the largest uint32_t and must be printed unsigned, not as -1.
  for (uint32_t value : {5u, 6u, 4294967295u}) {
    try {
      DataType::ToString(static_cast<DataType::Value>(value));
      ADD_FAILURE() << "no error for " << value;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(e.what(), "DataType::FromString, val=" + std::to_string(value));
    }
  }
}

TEST(DataTypeTest, ConcurrentFirstUse) {
  std::vector<std::thread> threads;
  std::vector<DataType::Value> values(8);
  for (size_t i = 0; i < values.size(); ++i) {
    threads.emplace_back([&values, i] {
      // Each thread writes its own element of a vector sized beforehand, so no lock is needed; the
      // values are read after the joins.
      values[i] = DataType::FromString("HEX");
      DataType::ToString(DataType::Binary);
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (DataType::Value value : values) EXPECT_EQ(value, DataType::Hex);
}

}  // namespace
}  // namespace web_analysis
