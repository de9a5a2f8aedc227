/*
 * Evaluates a named sub-expression of a rule and reports it under its name. With a calculation
 * identifier, the context is asked for an earlier result first, and a new one is stored there
 * together with its record; without one, the operand is evaluated on each call and only a true
 * result adds a record.
 */
#include "engine/logical_ast/pl_expression.h"

#include <list>
#include <stdexcept>
#include <utility>

#include "engine/analysis/feature_info.h"
#include "engine/logical_ast/computer.h"

namespace logical_ast {
namespace {

constexpr int kCacheHitLevel = 800;

Computer::FeatureInfos ExpressionRecord(const std::string& name) {
  std::list<phishing::IDataProvider::Item> items(1);
  items.front().value = name;
  Computer::FeatureInfos infos;
  infos.push_back(phishing::MakeFeatureInfo(name, std::move(items), false));
  return infos;
}

}  // namespace

OperatorPlExpression::OperatorPlExpression(std::unique_ptr<Node> operand,
                                           std::shared_ptr<ml::ITracer2> tracer, std::string name)
    : IOperatorUnary(std::move(operand)),
      ml::Traceability(std::move(tracer)),
      name(std::move(name)) {}

bool OperatorPlExpression::Evaluate(Computer* context, const PagePtr& page,
                                    const phishing::analysis::MatchResults* matches) const {
  // Checked first because both the cached path and the recording path go through the context.
  if (context == nullptr) throw std::runtime_error("Invalid argument: computer is nullptr");
  if (calculationId) {
    bool cached = false;
    // `cached` is meaningful only when this returns true; a hit skips both the validation and the
    // operand.
    if (context->FindCachedResult(*calculationId, cached, name)) {
      if (ml::ITracer2* tracer = Tracer(kCacheHitLevel)) {
        const std::string line =
            "cache hit PLExpression: " + name + " result: " + (cached ? "1" : "0");
        tracer->Trace(line.c_str(), kCacheHitLevel);
      }
      return cached;
    }
  }
  Validate();
  const bool result = EvaluateOperand(*operand, context, page, matches);
  if (calculationId) {
    // False results are stored too, so a false operand is not evaluated again for this identifier.
    // If the operand throws, nothing is stored.
    context->StoreCachedResult(*calculationId, result, ExpressionRecord(name));
  } else if (result) {
    context->AppendTriggeredFeatures(ExpressionRecord(name));
  }
  return result;
}

}  // namespace logical_ast
