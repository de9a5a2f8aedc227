/*
 * Turns encoding names into enum values through a map, and values back into names through an array
 * indexed by the value; text or values outside these tables throw.
 */
#include "engine/data_type.h"

#include <array>
#include <map>
#include <stdexcept>

#include "utils/message_builder.h"
#include "utils/strings.h"

namespace web_analysis {
namespace {

// Names of the values that ToString names; Range is read but never written.
const std::array<std::string, DataType::Range>& Names() {
  // The order must follow the enum, since the value is the index: Hex is 2 and gives the third
  // name.
  static const std::array<std::string, DataType::Range> names = {"string", "base64", "hex",
                                                                 "binary", "integer"};
  return names;
}

}  // namespace

DataType::Value DataType::FromString(const std::string& name) {
  static const std::map<std::string, Value> values = {{"string", String},   {"base64", Base64},
                                                      {"hex", Hex},         {"binary", Binary},
                                                      {"integer", Integer}, {"range", Range}};
  // The keys are lower case, so "HEX" finds Hex; the error text keeps the name as it was given.
  const auto found = values.find(utils::ToLower(name));
  if (found == values.end()) {
    throw std::runtime_error(
        MessageBuilder().Append("DataType::FromString, val=").Append(name).TakeText());
  }
  return found->second;
}

const std::string& DataType::ToString(Value value) {
  // Range is 5, the array's size, so this bound keeps the index within 0 to 4.
  if (value >= Range) {
    throw std::runtime_error(MessageBuilder()
                                 .Append("DataType::FromString, val=")
                                 .AppendNumber(uint32_t{value})
                                 .TakeText());
  }
  return Names()[value];
}

}  // namespace web_analysis
