/*
 * Runs one provider lookup into a local list, so that a failed or throwing lookup leaves the
 * caller's list untouched.
 */
#include "engine/analysis/find_in_data_provider.h"

#include <algorithm>

namespace phishing {
namespace analysis {

bool FindInDataProvider(std::string_view key, const std::shared_ptr<IDataProvider>& provider,
                        const ISessionResources* resources, std::list<IDataProvider::Item>& out,
                        uint32_t firstMatchOnly, const std::shared_ptr<ml::ITracer2>& /*tracer*/) {
  if (provider == nullptr) return false;
  std::list<IDataProvider::Item> found;
  if (!provider->FindWithResources(key, resources, firstMatchOnly, found)) return false;
  // Must come before the splice, which empties the local list; items already in the caller's list
  // do not count.
  const bool positive = std::any_of(found.begin(), found.end(),
                                    [](const IDataProvider::Item& item) { return !item.silent; });
  out.splice(out.end(), found);
  return positive;
}

}  // namespace analysis
}  // namespace phishing
