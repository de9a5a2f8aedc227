// The lookup steps every builtin matcher makes: a value is looked up in the provider of the
// result's builtin match under one or more check names, and what is found is recorded in the
// result. A lookup that fails on the page's text (a match limit, say) is traced and counts as
// no match, so one crafted page cannot end the whole check. Stateless; any thread, each with
// its own results and session resources.
#ifndef ENGINE_MATCH_VALUES_IN_PROVIDER_H_
#define ENGINE_MATCH_VALUES_IN_PROVIDER_H_

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "engine/analysis/match_result.h"
#include "engine/data_providers/data_providers.h"
#include "engine/data_providers/session_resources.h"
#include "engine/ml_tracer.h"

namespace phishing {
namespace analysis {

// Looks `value` up under every check name, in order, all of them even after a match; sets the
// result positive when any lookup counted (never sets it negative). True when any counted.
bool MatchValuesInProvider(MatchResult& result, std::string_view value,
                           std::initializer_list<const char*> checks,
                           const std::shared_ptr<IDataProviders>& providers,
                           const ISessionResources* resources,
                           const std::shared_ptr<ml::ITracer2>& tracer);

// Looks `value` up in the provider (Match::GetDataProviderName(result.id), check), appending
// every found item to the result's items. True when a non-silent item was found. A lookup that
// throws a std::exception is traced at level 500 as "[type: <match>] [item: <value>] failed:
// <text>" and answers false, recording nothing.
bool MatchValueInProvider(MatchResult& result, std::string_view value, const std::string& check,
                          const std::shared_ptr<IDataProviders>& providers,
                          const ISessionResources* resources,
                          const std::shared_ptr<ml::ITracer2>& tracer);

}  // namespace analysis
}  // namespace phishing

#endif  // ENGINE_MATCH_VALUES_IN_PROVIDER_H_
