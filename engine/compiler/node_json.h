// The JSON form of a rule node tree: {"self": {"type": <class>, ...members}, "subnodes": [...]}.
// ReadNode builds a tree and checks the members each class needs; WriteNode is its inverse.
// The nesting limit of the JSON parser bounds the depth of any tree read from a file.
// Stateless; called by the loading thread.
#ifndef ENGINE_COMPILER_NODE_JSON_H_
#define ENGINE_COMPILER_NODE_JSON_H_

#include <json/value.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/compiler/node.h"

namespace phishing {
namespace compiler {

// Throws std::runtime_error on a faulty node (the library's error for values of the wrong
// type); nothing is left behind.
std::unique_ptr<Node> ReadNode(const Json::Value& value);

// Writes the node and its subtree into `out`; a node without children gets "subnodes" null.
void WriteNode(const Node& node, Json::Value& out);

std::unique_ptr<Node> BuildFeatureBuiltin(const Json::Value& self);
std::unique_ptr<Node> BuildFeatureCustom(const Json::Value& self);
std::unique_ptr<Node> BuildPLRValue(const Json::Value& self);
std::unique_ptr<Node> BuildPLBuiltin(const Json::Value& self);
std::unique_ptr<Node> BuildOperatorPlExpression(const Json::Value& self);
std::unique_ptr<Node> BuildOperatorRegex(const Json::Value& self);

// Appends every element of object[name] as text: array elements in order, the member values of
// an object in member order, nothing for a scalar or a missing member.
void ReadStringList(const Json::Value& object, const char* name, std::vector<std::string>& list);
void WriteStringList(Json::Value& object, const char* name, const std::vector<std::string>& list);

}  // namespace compiler
}  // namespace phishing

#endif  // ENGINE_COMPILER_NODE_JSON_H_
