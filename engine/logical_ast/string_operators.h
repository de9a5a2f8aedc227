// The string operators of a rule expression: equality and inclusion of page texts, byte-wise
// or regardless of case. Each operand is a value node yielding a text or a list of texts; the
// operator is true at the first pair that satisfies the relation. Read-only; any number of
// sessions may evaluate them at once.
#ifndef ENGINE_LOGICAL_AST_STRING_OPERATORS_H_
#define ENGINE_LOGICAL_AST_STRING_OPERATORS_H_

#include "engine/logical_ast/operators.h"

namespace logical_ast {

class OperatorStreq : public IOperatorBinary {
 public:
  using IOperatorBinary::IOperatorBinary;
  bool Evaluate(Computer* context, const PagePtr& page,
                const phishing::analysis::MatchResults* matches) const override;
};

class OperatorStrin : public IOperatorBinary {
 public:
  using IOperatorBinary::IOperatorBinary;
  bool Evaluate(Computer* context, const PagePtr& page,
                const phishing::analysis::MatchResults* matches) const override;
};

class OperatorICaseStreq : public IOperatorBinary {
 public:
  using IOperatorBinary::IOperatorBinary;
  bool Evaluate(Computer* context, const PagePtr& page,
                const phishing::analysis::MatchResults* matches) const override;
};

class OperatorICaseStrin : public IOperatorBinary {
 public:
  using IOperatorBinary::IOperatorBinary;
  bool Evaluate(Computer* context, const PagePtr& page,
                const phishing::analysis::MatchResults* matches) const override;
};

}  // namespace logical_ast

#endif  // ENGINE_LOGICAL_AST_STRING_OPERATORS_H_
