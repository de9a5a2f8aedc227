// phishing::compiler::Node: the node tree of a V2 rule as read from the rule file. Operators
// (and, or, not, named expression, string equality and inclusion with and without case, regular
// expression) over values (builtin matches, custom features, page entities, builtin functions).
// Each node owns its children and carries a fixed kind number: the low two bits give the
// category (1 operator, 2 value), the bits above count the classes of the category. The rule
// conversion dispatches on these numbers. A tree is built and read by the loading thread.
#ifndef ENGINE_COMPILER_NODE_H_
#define ENGINE_COMPILER_NODE_H_

#include <json/value.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/compiler/data_check_type.h"

namespace phishing {
namespace compiler {

class Node {
 public:
  virtual ~Node() = default;
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  // The node's "self" object: its "type" and its own members.
  virtual Json::Value GetSelf() const = 0;

  std::vector<std::unique_ptr<Node>> subnodes;  // in file order
  const uint32_t kind;

 protected:
  explicit Node(uint32_t nodeKind) : kind(nodeKind) {}
};

class IValue : public Node {
 protected:
  using Node::Node;
};

class IOperator : public Node {
 protected:
  using Node::Node;
};

class OperatorAnd : public IOperator {
 public:
  static constexpr uint32_t kKind = 1;
  static constexpr const char* kType = "OperatorAnd";
  OperatorAnd() : IOperator(kKind) {}
  Json::Value GetSelf() const override;
};

class FeatureBuiltin : public IValue {
 public:
  static constexpr uint32_t kKind = 2;
  static constexpr const char* kType = "FeatureBuiltin";
  FeatureBuiltin() : IValue(kKind) {}
  Json::Value GetSelf() const override;

  std::string name;
};

class OperatorOr : public IOperator {
 public:
  static constexpr uint32_t kKind = 5;
  static constexpr const char* kType = "OperatorOr";
  OperatorOr() : IOperator(kKind) {}
  Json::Value GetSelf() const override;
};

class FeatureCustom : public IValue {
 public:
  static constexpr uint32_t kKind = 6;
  static constexpr const char* kType = "FeatureCustom";
  FeatureCustom() : IValue(kKind) {}
  Json::Value GetSelf() const override;

  std::string nameFeature;
  std::vector<DataCheckType> checks;  // never empty when read
  std::string nameParameters;
  std::vector<std::string> inputItemNames;  // never empty when read
  std::string calculationId;
  std::string inputItemRegex;
  uint32_t list = 0;  // 1 when "list" was given, whatever its value
};

class OperatorNot : public IOperator {
 public:
  static constexpr uint32_t kKind = 9;
  static constexpr const char* kType = "OperatorNot";
  OperatorNot() : IOperator(kKind) {}
  Json::Value GetSelf() const override;
};

class PLRValue : public IValue {
 public:
  static constexpr uint32_t kKind = 10;
  static constexpr const char* kType = "PLRValue";
  PLRValue() : IValue(kKind) {}
  Json::Value GetSelf() const override;

  std::string input;
};

class OperatorPlExpression : public IOperator {
 public:
  static constexpr uint32_t kKind = 13;
  static constexpr const char* kType = "OperatorPlExpression";
  OperatorPlExpression() : IOperator(kKind) {}
  Json::Value GetSelf() const override;

  std::string name;
  std::string calculationId;
};

class PLBuiltin : public IValue {
 public:
  static constexpr uint32_t kKind = 14;
  static constexpr const char* kType = "PLBuiltin";
  PLBuiltin() : IValue(kKind) {}
  Json::Value GetSelf() const override;

  std::string input;
};

class OperatorStreq : public IOperator {
 public:
  static constexpr uint32_t kKind = 17;
  static constexpr const char* kType = "OperatorStreq";
  OperatorStreq() : IOperator(kKind) {}
  Json::Value GetSelf() const override;
};

class OperatorStrin : public IOperator {
 public:
  static constexpr uint32_t kKind = 21;
  static constexpr const char* kType = "OperatorStrin";
  OperatorStrin() : IOperator(kKind) {}
  Json::Value GetSelf() const override;
};

class OperatorRegex : public IOperator {
 public:
  static constexpr uint32_t kKind = 25;
  static constexpr const char* kType = "OperatorRegex";
  OperatorRegex() : IOperator(kKind) {}
  Json::Value GetSelf() const override;

  std::string regex;
};

class OperatorICaseStreq : public IOperator {
 public:
  static constexpr uint32_t kKind = 29;
  static constexpr const char* kType = "OperatorICaseStreq";
  OperatorICaseStreq() : IOperator(kKind) {}
  Json::Value GetSelf() const override;
};

class OperatorICaseStrin : public IOperator {
 public:
  static constexpr uint32_t kKind = 33;
  static constexpr const char* kType = "OperatorICaseStrin";
  OperatorICaseStrin() : IOperator(kKind) {}
  Json::Value GetSelf() const override;
};

}  // namespace compiler
}  // namespace phishing

#endif  // ENGINE_COMPILER_NODE_H_
