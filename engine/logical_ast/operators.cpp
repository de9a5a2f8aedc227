/*
 * Evaluates NOT, AND and OR by recursing into operand nodes, with the context, page and matches
 * passed through unchanged. Each Evaluate validates its operands before dereferencing them, then
 * goes through EvaluateOperand, which rejects nodes that are not boolean. The two namespaces give
 * the same truth values when no operand throws, and differ in whether the right operand always
 * runs.
 */
#include "engine/logical_ast/operators.h"

#include <stdexcept>
#include <typeinfo>

namespace logical_ast {

using phishing::analysis::MatchResults;

bool IOperator::EvaluateOperand(const Node& operand, Computer* context, const PagePtr& page,
                                const MatchResults* matches) {
  const BoolNode* node = operand.AsBool();
  if (node == nullptr) throw std::bad_cast();
  return node->Evaluate(context, page, matches);
}

void IOperatorUnary::ThrowMissingOperand() { throw std::runtime_error("missing the only operand"); }

// Validate calls this when at least one operand is null, so a present left means the right is
// missing. When both are missing, the left is reported.
void IOperatorBinary::ThrowMissingOperand() const {
  if (!left) throw std::runtime_error("missing left operand");
  throw std::runtime_error("missing right operand");
}

bool OperatorNot::Evaluate(Computer* context, const PagePtr& page,
                           const MatchResults* matches) const {
  IOperatorUnary::Validate();
  return !EvaluateOperand(*operand, context, page, matches);
}

bool OperatorAnd::Evaluate(Computer* context, const PagePtr& page,
                           const MatchResults* matches) const {
  IOperatorBinary::Validate();
  // A false left operand ends the evaluation, so a value node on the right throws std::bad_cast
  // only on pages where the left is true.
  if (!EvaluateOperand(*left, context, page, matches)) return false;
  return EvaluateOperand(*right, context, page, matches);
}

bool OperatorOr::Evaluate(Computer* context, const PagePtr& page,
                          const MatchResults* matches) const {
  IOperatorBinary::Validate();
  if (EvaluateOperand(*left, context, page, matches)) return true;
  return EvaluateOperand(*right, context, page, matches);
}

namespace deoptimized {

bool OperatorAnd::Evaluate(Computer* context, const PagePtr& page,
                           const MatchResults* matches) const {
  IOperatorBinary::Validate();
  // Separate statements fix the order and run both operands; folding them into one && would skip
  // the right one after a false left. An exception from the left still prevents the right from
  // running.
  const bool first = EvaluateOperand(*left, context, page, matches);
  const bool second = EvaluateOperand(*right, context, page, matches);
  return first && second;
}

bool OperatorOr::Evaluate(Computer* context, const PagePtr& page,
                          const MatchResults* matches) const {
  IOperatorBinary::Validate();
  const bool first = EvaluateOperand(*left, context, page, matches);
  const bool second = EvaluateOperand(*right, context, page, matches);
  return first || second;
}

}  // namespace deoptimized
}  // namespace logical_ast
