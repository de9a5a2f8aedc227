/*
 * Answers a rule leaf from a match table filled beforehand: the context finds the result by name,
 * and a positive one with items becomes a record in the page list. A name without a result throws
 * instead of counting as false.
 */
#include "engine/logical_ast/feature_builtin.h"

#include <stdexcept>

#include "engine/logical_ast/computer.h"

namespace logical_ast {
namespace {

// A null result set finds nothing.
const phishing::analysis::MatchResult& FindResult(Computer& context,
                                                  const phishing::analysis::MatchResults* matches,
                                                  const std::string& name) {
  if (const phishing::analysis::MatchResult* found = context.FindBuiltin(name, matches)) {
    return *found;
  }
  throw std::runtime_error("Logic error: a builtin feature not found: " + name);
}

}  // namespace

bool FeatureBuiltin::Evaluate(Computer* context, const PagePtr& /*page*/,
                              const phishing::analysis::MatchResults* matches) const {
  if (context == nullptr) throw std::runtime_error("Invalid argument: computer is nullptr");
  const phishing::analysis::MatchResult& result = FindResult(*context, matches, name);
  if (!result.positive) return false;
  if (result.items.empty()) return true;
  // Copied, because the table is read-only here and other leaves may read the same result.
  auto items = result.items;
  Computer::FeatureInfos infos;
  infos.push_back(
      phishing::MakeFeatureInfo(phishing::Match::ToString(result.id), std::move(items), false));
  // Goes to the page list at once, so it stays even when the whole rule turns out false.
  context->AppendTriggeredFeatures(std::move(infos));
  return true;
}

}  // namespace logical_ast
