// The operators of a rule expression: NOT, AND, OR (short-circuit, and the deoptimised forms that
// always evaluate both operands so that every leaf records what it found). Operands are typed as
// Node and checked only when evaluated: a value node in a boolean place throws std::bad_cast
// then. Every Evaluate validates the operator first.
#ifndef ENGINE_LOGICAL_AST_OPERATORS_H_
#define ENGINE_LOGICAL_AST_OPERATORS_H_

#include <memory>

#include "engine/logical_ast/node.h"

namespace logical_ast {

class IOperator : public BoolNode {
 public:
  // Throws std::runtime_error when an operand is missing.
  virtual void Validate() const = 0;

 protected:
  // Casts `operand` to a boolean node (std::bad_cast otherwise) and evaluates it.
  static bool EvaluateOperand(const Node& operand, Computer* context, const PagePtr& page,
                              const phishing::analysis::MatchResults* matches);
};

class IOperatorUnary : public IOperator {
 public:
  explicit IOperatorUnary(std::unique_ptr<Node> operand) : operand(std::move(operand)) {}

  // Defined here, so that the operators' evaluations call it without a virtual call.
  void Validate() const override {
    if (!operand) ThrowMissingOperand();
  }

  std::unique_ptr<Node> operand;

 private:
  [[noreturn]] static void ThrowMissingOperand();
};

class IOperatorBinary : public IOperator {
 public:
  IOperatorBinary(std::unique_ptr<Node> left, std::unique_ptr<Node> right)
      : left(std::move(left)), right(std::move(right)) {}
  ~IOperatorBinary() override { right.reset(); }  // right before left

  // Defined here, so that the operators' evaluations call it without a virtual call.
  void Validate() const override {
    if (!left || !right) ThrowMissingOperand();
  }

  std::unique_ptr<Node> left;
  std::unique_ptr<Node> right;

 private:
  [[noreturn]] void ThrowMissingOperand() const;
};

class OperatorNot : public IOperatorUnary {
 public:
  using IOperatorUnary::IOperatorUnary;
  bool Evaluate(Computer* context, const PagePtr& page,
                const phishing::analysis::MatchResults* matches) const override;
};

class OperatorAnd : public IOperatorBinary {
 public:
  using IOperatorBinary::IOperatorBinary;
  bool Evaluate(Computer* context, const PagePtr& page,
                const phishing::analysis::MatchResults* matches) const override;
};

class OperatorOr : public IOperatorBinary {
 public:
  using IOperatorBinary::IOperatorBinary;
  bool Evaluate(Computer* context, const PagePtr& page,
                const phishing::analysis::MatchResults* matches) const override;
};

namespace deoptimized {

class OperatorAnd : public IOperatorBinary {
 public:
  using IOperatorBinary::IOperatorBinary;
  bool Evaluate(Computer* context, const PagePtr& page,
                const phishing::analysis::MatchResults* matches) const override;
};

class OperatorOr : public IOperatorBinary {
 public:
  using IOperatorBinary::IOperatorBinary;
  bool Evaluate(Computer* context, const PagePtr& page,
                const phishing::analysis::MatchResults* matches) const override;
};

}  // namespace deoptimized
}  // namespace logical_ast

#endif  // ENGINE_LOGICAL_AST_OPERATORS_H_
