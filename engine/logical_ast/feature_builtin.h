// logical_ast::FeatureBuiltin: the leaf of a V2 rule that reads one builtin matcher's result for
// the page. A positive result with items is reported as one feature record. Read-only after
// conversion; evaluated on the session's thread.
#ifndef ENGINE_LOGICAL_AST_FEATURE_BUILTIN_H_
#define ENGINE_LOGICAL_AST_FEATURE_BUILTIN_H_

#include <string>

#include "engine/logical_ast/node.h"

namespace logical_ast {

class FeatureBuiltin : public BoolNode {
 public:
  explicit FeatureBuiltin(std::string name) : name(std::move(name)) {}

  bool Evaluate(Computer* context, const PagePtr& page,
                const phishing::analysis::MatchResults* matches) const override;

  std::string name;  // the builtin match name
};

}  // namespace logical_ast

#endif  // ENGINE_LOGICAL_AST_FEATURE_BUILTIN_H_
