// web_analysis::DataType: how the value of a database setting item is encoded, and its names.
// Every function may be called from any thread; the texts and the name table are built once, on
// first use, and live for the process.
#ifndef ENGINE_DATA_TYPE_H_
#define ENGINE_DATA_TYPE_H_

#include <cstdint>
#include <string>

namespace web_analysis {

struct DataType {
  enum Value : uint32_t {
    String = 0,
    Base64 = 1,
    Hex = 2,
    Binary = 3,
    Integer = 4,
    Range = 5,
  };

  DataType() = delete;

  // The value named by the text in any letter case ("string", "base64", "hex", "binary",
  // "integer", "range"). Throws std::runtime_error "DataType::FromString, val=<text>" otherwise.
  static Value FromString(const std::string& name);
  // The names of values 0 to 4; any other value (Range included) throws std::runtime_error.
  static const std::string& ToString(Value value);
};

}  // namespace web_analysis

#endif  // ENGINE_DATA_TYPE_H_
