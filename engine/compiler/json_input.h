// Parsing of the JSON database inputs (the rule file, the triggered-rules document) and of the
// node-tree texts inside V2 rules. Comments are accepted and dropped, trailing commas accepted,
// text after the root value ignored, a repeated member keeps its last value, a leading UTF-8
// byte-order mark skipped; nesting deeper than 1000 levels raises the JSON library's error.
// Stateless; each call works on its own value.
#ifndef ENGINE_COMPILER_JSON_INPUT_H_
#define ENGINE_COMPILER_JSON_INPUT_H_

#include <json/value.h>

#include <string>

#include "engine/compiler/file_input.h"

namespace phishing {
namespace compiler {

// Sets `root` to null, reads the whole input (its GetSize bytes) and parses it into `root`.
// std::runtime_error "Invalid Json: " followed by the text (at most 508 characters and "...")
// when it is not JSON.
void ParseJsonInput(Json::Value& root, FileInput& input);

// The same parse of a text in memory; the error text begins "Invalid json: ".
Json::Value ParseJsonText(const std::string& text);

}  // namespace compiler
}  // namespace phishing

#endif  // ENGINE_COMPILER_JSON_INPUT_H_
