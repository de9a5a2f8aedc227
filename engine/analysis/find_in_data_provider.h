// phishing::analysis::FindInDataProvider: the one lookup step that the builtin matchers and the
// custom features share. It decides when a lookup counts: everything the provider found is
// reported, silent items included, but only a non-silent item makes the lookup positive.
// Stateless; any thread, with the caller's own session resources.
#ifndef ENGINE_ANALYSIS_FIND_IN_DATA_PROVIDER_H_
#define ENGINE_ANALYSIS_FIND_IN_DATA_PROVIDER_H_

#include <cstdint>
#include <list>
#include <memory>
#include <string_view>

#include "engine/data_providers/data_provider.h"
#include "engine/ml_tracer.h"

namespace phishing {
namespace analysis {

// Searches `provider` for `key` with FindWithResources. When the provider answers true, every
// item it found is moved, in its order, to the end of `out`; when it answers false nothing is.
// True when at least one moved item is not silent. A null provider finds nothing. The
// provider's errors pass through unchanged: the caller traces them with its own context
// (`tracer` is the caller's; nothing is traced here).
bool FindInDataProvider(std::string_view key, const std::shared_ptr<IDataProvider>& provider,
                        const ISessionResources* resources, std::list<IDataProvider::Item>& out,
                        uint32_t firstMatchOnly, const std::shared_ptr<ml::ITracer2>& tracer);

}  // namespace analysis
}  // namespace phishing

#endif  // ENGINE_ANALYSIS_FIND_IN_DATA_PROVIDER_H_
