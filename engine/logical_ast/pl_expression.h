// logical_ast::OperatorPlExpression: a named sub-expression of a V2 rule. A true operand records
// one feature record named after the expression; with a calculation identifier the result (and
// its record) is computed once per evaluation context and shared by every expression with that
// identifier. Read-only after conversion; evaluated on the session's thread.
#ifndef ENGINE_LOGICAL_AST_PL_EXPRESSION_H_
#define ENGINE_LOGICAL_AST_PL_EXPRESSION_H_

#include <memory>
#include <optional>
#include <string>

#include "engine/logical_ast/operators.h"
#include "engine/ml_tracer.h"

namespace logical_ast {

class OperatorPlExpression : public IOperatorUnary, private ml::Traceability {
 public:
  OperatorPlExpression(std::unique_ptr<Node> operand, std::shared_ptr<ml::ITracer2> tracer,
                       std::string name);

  bool Evaluate(Computer* context, const PagePtr& page,
                const phishing::analysis::MatchResults* matches) const override;

  std::string name;
  std::optional<std::string> calculationId;  // set by the conversion when it may share results
};

}  // namespace logical_ast

#endif  // ENGINE_LOGICAL_AST_PL_EXPRESSION_H_
