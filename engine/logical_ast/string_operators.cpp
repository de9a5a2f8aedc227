/*
 * Evaluates the four string operators of rules, which differ only in the relation they test
 * between two texts. Each Evaluate validates its operands and passes a search to KeptSearch, which
 * either returns the answer that the context keeps for the two shared values or runs the search
 * through PairSearch and keeps its result. The case-insensitive operators also create a pattern
 * cache for the duration of one search.
 */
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
bool PairSearch(const Operand& what, const Operand& where, Computer* context, const PagePtr& page,
                const Relation& relation) {
  // Both operands are checked before either is read, so an unusable right operand throws even if
  // the left one has no value.
  if (!what.IsValue() || !where.IsValue()) throw std::runtime_error("Unable to determine args");
  const phishing::ISessionResources* resources = ResourcesOf(context);
  std::optional<Texts> ownWhats;
  const Texts* whats = what.Get(context, page, resources, ownWhats);
  // A missing left value decides the answer, and the right operand is then not computed at all.
  if (whats == nullptr) return false;
  std::optional<Texts> ownWheres;
  const Texts* wheres = where.Get(context, page, resources, ownWheres);
  if (wheres == nullptr) return false;
  // The order matters because a relation may throw on empty texts. For inclusion in "cab", the
  // left list "a", "" is true at its first pair, while "", "a" throws at its first pair.
  for (const std::string& a : *whats) {
    for (const std::string& b : *wheres) {
      if (relation(a, b)) return true;
    }
  }
  // Also reached when either list is empty, since there is then no pair to satisfy the relation.
  return false;
}

// The relations, numbered for the answers that the context keeps.
enum Relation { kStreq, kStrin, kICaseStreq, kICaseStrin };

// `search(what, where)`; where the context shares both operands' values, its answer is a
// function of the two, kept for the page so that the next evaluation over them reads it. An
// error is not kept: the evaluation that meets it again fails again.
template <typename Search>
bool KeptSearch(Relation relation, const Node* left, const Node* right, Computer* context,
                const PagePtr& page, const Search& search) {
  const Operand what(left);
  const Operand where(right);
  const SharedName* whatName = what.SharedIn(context, page);
  // The right operand is asked for its shared name only if the left has one; a null here therefore
  // means that at least one of them is not shared, and the search runs without keeping its answer.
  const SharedName* whereName = whatName != nullptr ? where.SharedIn(context, page) : nullptr;
  if (whereName == nullptr) return search(what, where);
  // The pointer tells "not kept yet" (null) from a kept false, so negative answers are reused as
  // well.
  if (const bool* kept = context->FindSharedRelation(relation, *whatName, *whereName, page)) {
    return *kept;
  }
  const bool result = search(what, where);
  // The relation is part of the key, as equality and inclusion over the same two values may
  // differ. The names stay in left, right order because inclusion is not symmetric.
  context->KeepSharedRelation(relation, *whatName, *whereName, result);
  return result;
}

}  // namespace

bool OperatorStreq::Evaluate(Computer* context, const PagePtr& page,
                             const phishing::analysis::MatchResults*) const {
  IOperatorBinary::Validate();
  return KeptSearch(kStreq, left.get(), right.get(), context, page,
                    [&](const Operand& what, const Operand& where) {
                      return PairSearch(what, where, context, page, StringEq);
                    });
}

bool OperatorStrin::Evaluate(Computer* context, const PagePtr& page,
                             const phishing::analysis::MatchResults*) const {
  IOperatorBinary::Validate();
  return KeptSearch(kStrin, left.get(), right.get(), context, page,
                    [&](const Operand& what, const Operand& where) {
                      return PairSearch(what, where, context, page, StringInclude);
                    });
}

bool OperatorICaseStreq::Evaluate(Computer* context, const PagePtr& page,
                                  const phishing::analysis::MatchResults*) const {
  IOperatorBinary::Validate();
  return KeptSearch(kICaseStreq, left.get(), right.get(), context, page,
                    [&](const Operand& what, const Operand& where) {
                      // Created inside the search, so a kept answer compiles no pattern. One cache
                      // serves all pairs of the search: two distinct left texts against three
                      // right texts make up to six comparisons but compile at most two patterns.
                      ICasePatternCache cache(ResourcesOf(context));
                      return PairSearch(what, where, context, page,
                                        [&cache](const std::string& a, const std::string& b) {
                                          return cache.StringICaseEq(a, b);
                                        });
                    });
}

bool OperatorICaseStrin::Evaluate(Computer* context, const PagePtr& page,
                                  const phishing::analysis::MatchResults*) const {
  IOperatorBinary::Validate();
  return KeptSearch(kICaseStrin, left.get(), right.get(), context, page,
                    [&](const Operand& what, const Operand& where) {
                      // Spares repeated checks of a left text's pattern: each distinct left text
                      // is checked once per search, while the find itself runs for each pair
                      // tried.
                      ICasePatternCache cache(ResourcesOf(context));
                      return PairSearch(what, where, context, page,
                                        [&cache](const std::string& a, const std::string& b) {
                                          return cache.StringICaseInclude(a, b);
                                        });
                    });
}

}  // namespace logical_ast
