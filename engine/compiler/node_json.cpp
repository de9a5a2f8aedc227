/*
 * Converts between JSON and the node tree by recursion. ReadNode looks up the type name in a
 * table, lets the builder found there make the node from "self", then reads the children into it.
 * WriteNode goes the other way, taking "self" from the node's GetSelf. The builders check that the
 * required members are present before they allocate a node, and a partly built tree is freed by
 * its unique_ptr owners when a child throws.
 */
#include "engine/compiler/node_json.h"

#include <cstring>
#include <stdexcept>

#include "utils/message_builder.h"

namespace phishing {
namespace compiler {

namespace {

// Tests presence only: a member that is there but null passes, and asString then turns it into an
// empty string.
void Require(const Json::Value& self, const char* member, const char* error) {
  if (!self.isMember(member)) throw std::runtime_error(error);
}

std::string OptionalText(const Json::Value& self, const char* member) {
  return self.isMember(member) ? self[member].asString() : std::string();
}

// Builder for classes without data of their own; the unused parameter gives it the signature the
// table needs.
template <class T>
std::unique_ptr<Node> Make(const Json::Value&) {
  return std::make_unique<T>();
}

using Builder = std::unique_ptr<Node> (*)(const Json::Value& self);

struct NodeClass {
  const char* type;
  Builder build;
};

// Type names and their builders. A new node class needs a row here, or FindBuilder rejects its
// type; the order of rows has no effect, as the names differ.
const NodeClass kClasses[] = {
    {OperatorAnd::kType, &Make<OperatorAnd>},
    {FeatureBuiltin::kType, &BuildFeatureBuiltin},
    {OperatorOr::kType, &Make<OperatorOr>},
    {FeatureCustom::kType, &BuildFeatureCustom},
    {OperatorNot::kType, &Make<OperatorNot>},
    {PLRValue::kType, &BuildPLRValue},
    {OperatorPlExpression::kType, &BuildOperatorPlExpression},
    {PLBuiltin::kType, &BuildPLBuiltin},
    {OperatorStreq::kType, &Make<OperatorStreq>},
    {OperatorStrin::kType, &Make<OperatorStrin>},
    {OperatorRegex::kType, &BuildOperatorRegex},
    {OperatorICaseStreq::kType, &Make<OperatorICaseStreq>},
    {OperatorICaseStrin::kType, &Make<OperatorICaseStrin>},
};

Builder FindBuilder(const std::string& type) {
  for (const NodeClass& nodeClass : kClasses) {
    // The match is exact, including case: "operatorand" is an incorrect type.
    if (type.size() == std::strlen(nodeClass.type) && type == nodeClass.type)
      return nodeClass.build;
  }
  MessageBuilder message;
  message.Append("Incorrect type: ").Append(type);
  throw std::runtime_error(message.TakeText());
}

}  // namespace

std::unique_ptr<Node> ReadNode(const Json::Value& value) {
  if (!value.isMember("self")) throw std::runtime_error("Node has not 'self' field");
  const Json::Value& self = value["self"];
  Require(self, "type", "Member 'type' is not exists");
  // The node itself is built before its children, so with faults at several levels the error
  // reported is that of the outer node.
  std::unique_ptr<Node> node = FindBuilder(self["type"].asString())(self);
  if (value.isMember("subnodes")) {
    // A null "subnodes", which WriteNode produces for a leaf, gives no iterations and so reads
    // back as a node without children. The number of children is not checked against the node's
    // class.
    for (const Json::Value& child : value["subnodes"]) node->subnodes.push_back(ReadNode(child));
  }
  return node;
}

void WriteNode(const Node& node, Json::Value& out) {
  out["self"] = node.GetSelf();
  // Starts as null and becomes an array at the first append, which is why a leaf ends up with null
  // and not an empty array.
  Json::Value subnodes;
  for (const std::unique_ptr<Node>& child : node.subnodes) {
    Json::Value written;
    WriteNode(*child, written);
    subnodes.append(std::move(written));
  }
  out["subnodes"] = std::move(subnodes);
}

std::unique_ptr<Node> BuildFeatureBuiltin(const Json::Value& self) {
  Require(self, "name", "Member 'name' is not exists");
  auto node = std::make_unique<FeatureBuiltin>();
  node->name = self["name"].asString();
  return node;
}

std::unique_ptr<Node> BuildPLRValue(const Json::Value& self) {
  Require(self, "input", "Member 'input' doesn't exist");
  auto node = std::make_unique<PLRValue>();
  node->input = self["input"].asString();
  return node;
}

std::unique_ptr<Node> BuildPLBuiltin(const Json::Value& self) {
  Require(self, "input", "Member 'input' doesn't exist");
  auto node = std::make_unique<PLBuiltin>();
  node->input = self["input"].asString();
  return node;
}

std::unique_ptr<Node> BuildOperatorRegex(const Json::Value& self) {
  Require(self, "regex", "Member 'regex' doesn't exist");
  auto node = std::make_unique<OperatorRegex>();
  node->regex = self["regex"].asString();
  return node;
}

std::unique_ptr<Node> BuildOperatorPlExpression(const Json::Value& self) {
  Require(self, "name", "Member 'name' doesn't exist");
  auto node = std::make_unique<OperatorPlExpression>();
  // The only optional member here; a missing one and an empty one give the same node.
  node->calculationId = OptionalText(self, "calculationId");
  node->name = self["name"].asString();
  return node;
}

std::unique_ptr<Node> BuildFeatureCustom(const Json::Value& self) {
  Require(self, "nameFeature", "Member 'nameFeature' is not exists");
  Require(self, "checks", "Member 'checks' is not exists");
  Require(self, "nameParameters", "Member 'nameParameters' is not exists");
  Require(self, "inputItemNames", "Member 'inputItemNames' is not exists");
  auto node = std::make_unique<FeatureCustom>();

  std::vector<std::string> checkNames;
  ReadStringList(self, "checks", checkNames);
  // Catches more than an empty array: a null or a scalar such as "checks": "x" also yields no
  // elements and ends here.
  if (checkNames.empty()) throw std::runtime_error("Checks list is empty");
  for (const std::string& name : checkNames) node->checks.push_back(DataCheckTypeFromString(name));

  // ReadStringList appends, so the fresh node's empty vector ends up with exactly the elements of
  // the file.
  ReadStringList(self, "inputItemNames", node->inputItemNames);
  if (node->inputItemNames.empty()) throw std::runtime_error("Input items list is empty");

  node->calculationId = OptionalText(self, "calculationId");
  node->inputItemRegex = OptionalText(self, "inputItemRegex");
  // Presence alone counts: "list": false also gives 1.
  node->list = self.isMember("list") ? 1 : 0;
  node->nameParameters = self["nameParameters"].asString();
  node->nameFeature = self["nameFeature"].asString();
  return node;
}

void ReadStringList(const Json::Value& object, const char* name, std::vector<std::string>& list) {
  for (const Json::Value& element : object[name]) list.push_back(element.asString());
}

void WriteStringList(Json::Value& object, const char* name, const std::vector<std::string>& list) {
  // Replaces any earlier member of that name, and an empty list is still written as an empty
  // array.
  Json::Value& array = object[name] = Json::Value(Json::arrayValue);
  for (const std::string& text : list) array.append(text);
}

}  // namespace compiler
}  // namespace phishing
