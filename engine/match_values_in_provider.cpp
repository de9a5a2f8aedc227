/*
 * Runs a page value through the lookups of a result's builtin match and folds the answers into one
 * flag. MatchValuesInProvider hands the check names one by one to MatchValueInProvider, which
 * picks the provider by result.id and check name and lets FindInDataProvider write into
 * result.items. A lookup that throws becomes "no match" there, so the remaining checks still run.
 */
#include "engine/match_values_in_provider.h"

#include <exception>
#include <new>

#include "engine/analysis/find_in_data_provider.h"
#include "engine/builtin_match.h"
#include "utils/message_builder.h"

namespace phishing {
namespace analysis {

namespace {

// The item may be a whole page text: the builder cuts it to its first 508 characters.
void TraceFailedLookup(ml::ITracer2& tracer, Match::Value id, std::string_view value,
                       const std::exception& error) {
  MessageBuilder message;
  message.Append("[type: ")
      .Append(Match::ToString(id))
      .Append("] [item: ")
      .Append(std::string(value.substr(0, MessageBuilder::kScratchSize)))
      .Append("] failed: ")
      .Append(error.what());
  ml::TraceLine(tracer, 500).Write(message.Text());
}

}  // namespace

bool MatchValuesInProvider(MatchResult& result, std::string_view value,
                           std::initializer_list<const char*> checks,
                           const std::shared_ptr<IDataProviders>& providers,
                           const ISessionResources* resources,
                           const std::shared_ptr<ml::ITracer2>& tracer) {
  bool matched = false;
  for (const char* check : checks) {
    // The call stands left of ||, so an earlier match cannot short-circuit it: with two checks and
    // a hit on the first, the second is still looked up and its items are recorded.
    matched = MatchValueInProvider(result, value, check, providers, resources, tracer) || matched;
  }
  // Set but not cleared, so a match found earlier for another value of the same result stays.
  if (matched) result.positive = true;
  return matched;
}

bool MatchValueInProvider(MatchResult& result, std::string_view value, const std::string& check,
                          const std::shared_ptr<IDataProviders>& providers,
                          const ISessionResources* resources,
                          const std::shared_ptr<ml::ITracer2>& tracer) {
  // Outside the try: an exception thrown while choosing the provider reaches the caller instead of
  // counting as a failed lookup.
  const auto provider = providers->GetProvider(Match::GetDataProviderName(result.id), check);
  try {
    return FindInDataProvider(value, provider, resources, result.items, 0, tracer);
  } catch (const std::bad_alloc&) {
    throw;  // out of memory is no answer of the provider
  } catch (const std::exception& error) {
    if (tracer) TraceFailedLookup(*tracer, result.id, value, error);
    return false;
  }
}

}  // namespace analysis
}  // namespace phishing
