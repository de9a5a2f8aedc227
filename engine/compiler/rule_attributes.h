// The one-byte attributes of a rule: colour (whitelisting or detecting), volume (silent or loud)
// and the priority of a V2 rule. Only 0 and 1 are valid values.
#ifndef ENGINE_COMPILER_RULE_ATTRIBUTES_H_
#define ENGINE_COMPILER_RULE_ATTRIBUTES_H_

#include <cstdint>

namespace phishing {

enum class Color : uint8_t { Black = 0, White = 1 };
enum class Volume : uint8_t { Loud = 0, Silent = 1 };
// High: still evaluated on a page already found whitelisted in the stop-once-whitelisted mode.
enum class Priority : uint8_t { Normal = 0, High = 1 };

}  // namespace phishing

#endif  // ENGINE_COMPILER_RULE_ATTRIBUTES_H_
