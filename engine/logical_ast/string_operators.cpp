#include "engine/logical_ast/string_operators.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/logical_ast/computer.h"
#include "engine/logical_ast/operand.h"
#include "engine/logical_ast/string_relations.h"

namespace logical_ast {
namespace {

using Texts = std::vector<std::string>;

const phishing::ISessionResources* ResourcesOf(const Computer* context) {
  return context != nullptr ? context->GetSessionResources() : nullptr;
}

// Left texts in order, and within each the right texts in order; true at the first pair that
// satisfies `relation` (what, where).
template <typename Relation>
bool PairSearch(const Node* left, const Node* right, Computer* context, const PagePtr& page,
                const Relation& relation) {
  const Operand what(left);
  const Operand where(right);
  if (!what.IsValue() || !where.IsValue()) throw std::runtime_error("Unable to determine args");
  const phishing::ISessionResources* resources = ResourcesOf(context);
  std::optional<Texts> ownWhats;
  const Texts* whats = what.Get(context, page, resources, ownWhats);
  if (whats == nullptr) return false;
  std::optional<Texts> ownWheres;
  const Texts* wheres = where.Get(context, page, resources, ownWheres);
  if (wheres == nullptr) return false;
  for (const std::string& a : *whats) {
    for (const std::string& b : *wheres) {
      if (relation(a, b)) return true;
    }
  }
  return false;
}

}  // namespace

bool OperatorStreq::Evaluate(Computer* context, const PagePtr& page,
                             const phishing::analysis::MatchResults*) const {
  Validate();
  return PairSearch(left.get(), right.get(), context, page, StringEq);
}

bool OperatorStrin::Evaluate(Computer* context, const PagePtr& page,
                             const phishing::analysis::MatchResults*) const {
  Validate();
  return PairSearch(left.get(), right.get(), context, page, StringInclude);
}

bool OperatorICaseStreq::Evaluate(Computer* context, const PagePtr& page,
                                  const phishing::analysis::MatchResults*) const {
  Validate();
  const phishing::ISessionResources* resources = ResourcesOf(context);
  ICasePatternCache cache(resources);
  return PairSearch(
      left.get(), right.get(), context, page,
      [&cache](const std::string& a, const std::string& b) { return cache.StringICaseEq(a, b); });
}

bool OperatorICaseStrin::Evaluate(Computer* context, const PagePtr& page,
                                  const phishing::analysis::MatchResults*) const {
  Validate();
  const phishing::ISessionResources* resources = ResourcesOf(context);
  ICasePatternCache cache(resources);
  return PairSearch(left.get(), right.get(), context, page,
                    [&cache](const std::string& a, const std::string& b) {
                      return cache.StringICaseInclude(a, b);
                    });
}

}  // namespace logical_ast
