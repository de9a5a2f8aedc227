// Rule tree conversion: turns the node tree of a V2 rule, as the rule file gives it, into the
// expression tree that the V2 rule analyser evaluates. The rule compiler converts every V2 rule
// once per database load, on the loading thread; deoptimised trees (audit mode) evaluate both
// sides of AND and OR, record item keys, and share no results under calculation identifiers.
#ifndef ENGINE_ANALYSIS_CONVERT_H_
#define ENGINE_ANALYSIS_CONVERT_H_

#include <memory>

#include "engine/compiler/node.h"
#include "engine/data_providers/data_providers.h"
#include "engine/logical_ast/node.h"
#include "engine/ml_tracer.h"

namespace phishing {
namespace analysis {

// Converts the node and its subtree. The providers are shared with every custom feature and
// favicon builtin of the tree, the tracer (which may be empty) with the nodes that trace.
// Throws std::runtime_error for an unknown kind, a wrong number of subnodes, an unknown entity
// or check, and the errors of the nodes' constructors; nothing is left behind.
std::unique_ptr<logical_ast::Node> ConvertSelf(const std::unique_ptr<compiler::Node>& node,
                                               std::shared_ptr<IDataProviders> providers,
                                               bool deoptimize,
                                               std::shared_ptr<ml::ITracer2> tracer);

std::unique_ptr<logical_ast::Node> Convert(const std::unique_ptr<compiler::Node>& node,
                                           std::shared_ptr<IDataProviders> providers,
                                           bool deoptimize, std::shared_ptr<ml::ITracer2>&& tracer);
// Not deoptimised.
std::unique_ptr<logical_ast::Node> Convert(const std::unique_ptr<compiler::Node>& node,
                                           std::shared_ptr<IDataProviders> providers,
                                           std::shared_ptr<ml::ITracer2>&& tracer);

}  // namespace analysis
}  // namespace phishing

#endif  // ENGINE_ANALYSIS_CONVERT_H_
