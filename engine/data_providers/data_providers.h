// phishing::IDataProviders: the directory through which matchers, custom features and rule
// nodes reach a provider by (provider name, check name). phishing::DataProvidersImpl answers
// from the provider map it shares with the matcher settings. After loading the directory is
// only read: any number of threads may call GetProvider at once.
#ifndef ENGINE_DATA_PROVIDERS_DATA_PROVIDERS_H_
#define ENGINE_DATA_PROVIDERS_DATA_PROVIDERS_H_

#include <memory>
#include <string>

#include "engine/data_providers/data_provider.h"
#include "engine/data_providers/data_provider_map.h"

namespace phishing {

class IDataProviders {
 public:
  virtual ~IDataProviders() = default;
  // The provider stored under exactly (name, check), no case folding; for an unknown pair a
  // new empty provider of the caller's own. Never null.
  virtual std::shared_ptr<IDataProvider> GetProvider(const std::string& name,
                                                     const std::string& check) const = 0;
};

class DataProvidersImpl : public IDataProviders {
 public:
  // Shares the map; a null map holds no provider.
  explicit DataProvidersImpl(std::shared_ptr<const DataProviderMap> providers);

  std::shared_ptr<IDataProvider> GetProvider(const std::string& name,
                                             const std::string& check) const override;

 private:
  std::shared_ptr<const DataProviderMap> providers;
};

}  // namespace phishing

#endif  // ENGINE_DATA_PROVIDERS_DATA_PROVIDERS_H_
