// DataCheckType: how a looked-up text is compared with the stored values of a data provider,
// and the conversions between a kind and its name (the name selects the provider). Pure
// functions over constant tables; any thread may call them.
#ifndef ENGINE_COMPILER_DATA_CHECK_TYPE_H_
#define ENGINE_COMPILER_DATA_CHECK_TYPE_H_

#include <cstdint>
#include <string>

namespace phishing {
namespace compiler {

enum class DataCheckType : uint8_t {
  Equal = 0,
  Regex = 1,
  Include = 2,
  DomainL2 = 3,
  Count = 5,
};

// "equal", "regex" or "regex-default", "include", "domainL2", "count", byte for byte; any
// other text throws std::runtime_error "Unknown Data Check attribute " followed by the text.
DataCheckType DataCheckTypeFromString(const std::string& name);

// The produced name (Regex gives "regex-default"), a text that lives as long as the module.
// A value without a name throws std::runtime_error "Incorrect data check type: <value>".
const char* DataCheckTypeToString(DataCheckType type);

}  // namespace compiler
}  // namespace phishing

#endif  // ENGINE_COMPILER_DATA_CHECK_TYPE_H_
