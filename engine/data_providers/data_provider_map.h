// The provider map: one provider per (provider name, check name), filled by the matcher
// settings while the databases load and then shared, read-only, by every directory made from
// them. EmplaceDataProvider is how the settings create a provider under a key; like the rest
// of the loading it runs on one thread before the first lookup.
#ifndef ENGINE_DATA_PROVIDERS_DATA_PROVIDER_MAP_H_
#define ENGINE_DATA_PROVIDERS_DATA_PROVIDER_MAP_H_

#include <memory>
#include <unordered_map>
#include <utility>

#include "engine/data_providers/data_provider.h"
#include "engine/data_providers/data_provider_key.h"

namespace phishing {

using DataProviderMap =
    std::unordered_map<DataProviderKey, std::shared_ptr<IDataProvider>, DataProviderKey::Hash>;

// Makes a `Provider` from `args`, stores it under `key` unless the key already holds a
// provider, and returns the provider stored under the key: an existing one wins and the new
// one is released at once.
template <class Provider, class... Args>
std::shared_ptr<IDataProvider> EmplaceDataProvider(DataProviderMap& providers, DataProviderKey key,
                                                   Args&&... args) {
  std::shared_ptr<IDataProvider> made = std::make_shared<Provider>(std::forward<Args>(args)...);
  return providers.emplace(std::move(key), std::move(made)).first->second;
}

}  // namespace phishing

#endif  // ENGINE_DATA_PROVIDERS_DATA_PROVIDER_MAP_H_
