// Compact serialisation of a JSON value, shared by the verdict statistics and the rule-file
// writers. Stateless; any thread may call it.
#ifndef ENGINE_COMPILER_JSON_WRITER_H_
#define ENGINE_COMPILER_JSON_WRITER_H_

#include <json/value.h>

#include <string>

namespace ostrel {
namespace mardel {
namespace statistics {

// "commentStyle" "None"; "indentation" four blanks when `pretty`, else empty (no line breaks
// and no blanks between tokens). Object members come out in ascending byte order of their names.
std::string WriteJson(const Json::Value& value, bool pretty);

}  // namespace statistics
}  // namespace mardel
}  // namespace ostrel

#endif  // ENGINE_COMPILER_JSON_WRITER_H_
