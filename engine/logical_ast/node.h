// logical_ast: the expression tree of a V2 rule. Boolean nodes evaluate to true or false for one
// page; value nodes yield a text or a list of texts of the page for the string operators. A tree
// is built once per database load and then only read: any number of sessions may evaluate it at
// once, each with its own evaluation context and page.
#ifndef ENGINE_LOGICAL_AST_NODE_H_
#define ENGINE_LOGICAL_AST_NODE_H_

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/analysis/match_result.h"

namespace phishing {
class ISessionResources;
}  // namespace phishing

namespace web_analysis {
class WebDataExtractor;
}  // namespace web_analysis

namespace logical_ast {

class Computer;
class BoolNode;
class IStringValue;
class IVectorStringValue;

using PagePtr = std::shared_ptr<web_analysis::WebDataExtractor>;

// The kind of a node is asked through As* on every evaluation (the operands of an operator are
// typed as Node): each reads the kind that the node's base class (BoolNode, IStringValue or
// IVectorStringValue, the only ones) gave it, without a virtual call.
class Node {
 public:
  virtual ~Node() = default;
  // This node as a boolean node, a text node or a list node; null when it is not one.
  const BoolNode* AsBool() const;
  const IStringValue* AsText() const;
  const IVectorStringValue* AsTexts() const;

 protected:
  enum class Kind : unsigned char { kBool, kText, kTexts };
  explicit Node(Kind kind) : m_kind(kind) {}

 private:
  const Kind m_kind;
};

class BoolNode : public Node {
 public:
  BoolNode() : Node(Kind::kBool) {}
  virtual bool Evaluate(Computer* context, const PagePtr& page,
                        const phishing::analysis::MatchResults* matches) const = 0;
};

// Empty optional: the page has no such value (not an error). `sharedAs`, when set, names the
// value: value nodes with equal names yield the same value of a page, and those that hold the
// same name object (the conversion hands out one per distinct name) share it: while more than
// one node holds it, an evaluation context computes the value once per page
// (Computer::FindSharedValue).
using SharedName = std::shared_ptr<const std::string>;

class IStringValue : public Node {
 public:
  IStringValue() : Node(Kind::kText) {}
  virtual std::optional<std::string> GetValue(
      const PagePtr& page, const phishing::ISessionResources* resources) const = 0;

  SharedName sharedAs;
};

class IVectorStringValue : public Node {
 public:
  IVectorStringValue() : Node(Kind::kTexts) {}
  virtual std::optional<std::vector<std::string>> GetValue(
      const PagePtr& page, const phishing::ISessionResources* resources) const = 0;
  // The value as an evaluation in `context` (may be null) reads it: a node over other value
  // nodes may read them through the context's shared values. The same value as GetValue.
  virtual std::optional<std::vector<std::string>> GetValueIn(
      Computer* /*context*/, const PagePtr& page,
      const phishing::ISessionResources* resources) const {
    return GetValue(page, resources);
  }

  SharedName sharedAs;
};

inline const BoolNode* Node::AsBool() const {
  return m_kind == Kind::kBool ? static_cast<const BoolNode*>(this) : nullptr;
}
inline const IStringValue* Node::AsText() const {
  return m_kind == Kind::kText ? static_cast<const IStringValue*>(this) : nullptr;
}
inline const IVectorStringValue* Node::AsTexts() const {
  return m_kind == Kind::kTexts ? static_cast<const IVectorStringValue*>(this) : nullptr;
}

// Value nodes over a getter function; an empty getter throws std::bad_function_call.
class PLRStringValue2 : public IStringValue {
 public:
  using Getter =
      std::function<std::optional<std::string>(const PagePtr&, const phishing::ISessionResources*)>;

  explicit PLRStringValue2(Getter getter) : getter(std::move(getter)) {}

  std::optional<std::string> GetValue(const PagePtr& page,
                                      const phishing::ISessionResources* resources) const override {
    return getter(page, resources);
  }

  Getter getter;
};

// `getterIn`, when set, answers GetValueIn with the same value as `getter`.
class PLRVectorStringValue2 : public IVectorStringValue {
 public:
  using Getter = std::function<std::optional<std::vector<std::string>>(
      const PagePtr&, const phishing::ISessionResources*)>;
  using GetterIn = std::function<std::optional<std::vector<std::string>>(
      Computer*, const PagePtr&, const phishing::ISessionResources*)>;

  explicit PLRVectorStringValue2(Getter getter) : getter(std::move(getter)) {}

  std::optional<std::vector<std::string>> GetValue(
      const PagePtr& page, const phishing::ISessionResources* resources) const override {
    return getter(page, resources);
  }
  std::optional<std::vector<std::string>> GetValueIn(
      Computer* context, const PagePtr& page,
      const phishing::ISessionResources* resources) const override {
    return getterIn ? getterIn(context, page, resources) : getter(page, resources);
  }

  Getter getter;
  GetterIn getterIn;
};

}  // namespace logical_ast

#endif  // ENGINE_LOGICAL_AST_NODE_H_
