/*
 * Answers lookups from the shared provider map by exact name and check, and substitutes a fresh
 * empty provider when nothing usable is stored.
 */
#include "engine/data_providers/data_providers.h"

#include <utility>

#include "engine/data_providers/null_data_provider.h"

namespace phishing {

DataProvidersImpl::DataProvidersImpl(std::shared_ptr<const DataProviderMap> providers)
    : providers(std::move(providers)) {}

std::shared_ptr<IDataProvider> DataProvidersImpl::GetProvider(const std::string& name,
                                                              const std::string& check) const {
  if (providers != nullptr) {
    const auto found = providers->find(DataProviderKey{name, check});
    // A key holding a null pointer counts as missing, so callers can use the result unchecked.
    if (found != providers->end() && found->second != nullptr) return found->second;
  }
  return std::make_shared<data_providers::NullDataProvider>();
}

}  // namespace phishing
