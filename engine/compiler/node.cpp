/*
 * Builds the "self" object of each node class: SelfOfType makes an object holding the type name,
 * and classes with data add their members to it. Children are left out here; WriteNode calls
 * GetSelf and adds the subnodes itself. The member names must match those the builders in
 * node_json.cpp read, or a written tree cannot be read back.
 */
#include "engine/compiler/node.h"

namespace phishing {
namespace compiler {

namespace {

Json::Value SelfOfType(const char* type) {
  Json::Value self(Json::objectValue);
  self["type"] = type;
  return self;
}

}  // namespace

Json::Value OperatorAnd::GetSelf() const { return SelfOfType(kType); }
Json::Value OperatorOr::GetSelf() const { return SelfOfType(kType); }
Json::Value OperatorNot::GetSelf() const { return SelfOfType(kType); }
Json::Value OperatorStreq::GetSelf() const { return SelfOfType(kType); }
Json::Value OperatorStrin::GetSelf() const { return SelfOfType(kType); }
Json::Value OperatorICaseStreq::GetSelf() const { return SelfOfType(kType); }
Json::Value OperatorICaseStrin::GetSelf() const { return SelfOfType(kType); }

Json::Value FeatureBuiltin::GetSelf() const {
  Json::Value self = SelfOfType(kType);
  self["name"] = name;
  return self;
}

Json::Value PLRValue::GetSelf() const {
  Json::Value self = SelfOfType(kType);
  self["input"] = input;
  return self;
}

Json::Value PLBuiltin::GetSelf() const {
  Json::Value self = SelfOfType(kType);
  self["input"] = input;
  return self;
}

Json::Value OperatorRegex::GetSelf() const {
  Json::Value self = SelfOfType(kType);
  self["regex"] = regex;
  return self;
}

Json::Value OperatorPlExpression::GetSelf() const {
  Json::Value self = SelfOfType(kType);
  self["name"] = name;
  // Left out when empty, since the reader turns a missing member into an empty string.
  if (!calculationId.empty()) self["calculationId"] = calculationId;
  return self;
}

Json::Value FeatureCustom::GetSelf() const {
  Json::Value self = SelfOfType(kType);
  self["nameFeature"] = nameFeature;
  // The reference points at the array stored inside self, so the appends below fill the member
  // directly.
  Json::Value& checkNames = self["checks"] = Json::Value(Json::arrayValue);
  for (DataCheckType check : checks) checkNames.append(DataCheckTypeToString(check));
  self["nameParameters"] = nameParameters;
  Json::Value& items = self["inputItemNames"] = Json::Value(Json::arrayValue);
  for (const std::string& item : inputItemNames) items.append(item);
  if (!calculationId.empty()) self["calculationId"] = calculationId;
  if (!inputItemRegex.empty()) self["inputItemRegex"] = inputItemRegex;
  // The reader tests only whether "list" is present, so writing false for 0 would come back as 1.
  if (list == 1) self["list"] = true;
  return self;
}

}  // namespace compiler
}  // namespace phishing
