// logical_ast::FeatureCustom: the leaf of a V2 rule that asks whether some part of the page is
// listed in a data provider. Its strategy turns the page into input items (texts or counts);
// each item, or each group that the input-item pattern captures in it, is looked up under
// every check in one named provider. True when some lookup found a non-silent item. Every
// lookup that found items leaves a feature record in the evaluation context; with a
// calculation identifier the result and records are computed once per context and shared.
// Built once when the rule tree is converted, read-only afterwards: any number of sessions may
// evaluate it at once, each with its own context and page.
#ifndef ENGINE_LOGICAL_AST_FEATURE_CUSTOM_H_
#define ENGINE_LOGICAL_AST_FEATURE_CUSTOM_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data_providers/data_providers.h"
#include "engine/logical_ast/computer.h"
#include "engine/logical_ast/input_items_strategy.h"
#include "engine/logical_ast/node.h"
#include "engine/ml_tracer.h"
#include "utils/regex/regex.h"

namespace logical_ast {

class FeatureCustom : public BoolNode, private ml::Traceability {
 public:
  // An empty inputItemRegex means none; another is compiled to machine code, not anchored
  // (the wrapper's error leaves). The strategy's errors leave too (MakeInputItemsStrategy).
  FeatureCustom(const std::string& name, const std::vector<std::string>& checks,
                const std::string& providerName, const std::vector<std::string>& inputItemNames,
                const std::string& inputItemRegex,
                const std::shared_ptr<phishing::IDataProviders>& providers, uint32_t firstMatchOnly,
                bool computeItemKeys, std::shared_ptr<ml::ITracer2>&& tracer);

  void SetCalculationId(const std::string& id) { m_calculationId = id; }
  // The same, with an object standing for `id` wherever it is given with it
  // (Computer::FindCachedResult).
  void SetCalculationId(const std::string& id, SharedName standsFor) {
    m_calculationId = id;
    m_calculationKey = std::move(standsFor);
  }

  // The matches are not read. Errors of the items, the group search and the providers leave
  // with the context untouched; a provider's error is traced first (level 300).
  bool Evaluate(Computer* context, const PagePtr& page,
                const phishing::analysis::MatchResults* matches) const override;

 private:
  using Records = Computer::FeatureInfos;
  struct Lookups;

  bool LookUpItems(const PagePtr& page, Lookups& lookups) const;
  bool LookUpGroups(std::string_view text, Lookups& lookups) const;
  bool LookUpValue(std::string_view text, Lookups& lookups) const;
  bool LookUpCheck(std::string_view text, size_t check, Lookups& lookups) const;
  void TraceLookupError(const std::string& check, std::string_view text) const;

  bool StopsAtFirstMatch() const { return m_firstMatchOnly == 1; }

  std::string m_name;
  std::vector<std::string> m_checks;
  std::string m_providerName;
  std::optional<utils::regex::pcre2::Regex> m_inputItemRegex;
  std::shared_ptr<phishing::IDataProviders> m_providers;
  std::optional<std::string> m_calculationId;
  SharedName m_calculationKey;  // may be null
  uint32_t m_firstMatchOnly;
  std::unique_ptr<IMakeInputItemsStrategy> m_strategy;
  bool m_computeItemKeys;
};

}  // namespace logical_ast

#endif  // ENGINE_LOGICAL_AST_FEATURE_CUSTOM_H_
