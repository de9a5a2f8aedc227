// phishing::data_providers::NullDataProvider: the provider the directory hands out for a
// (name, check) pair it does not hold. Stores nothing and finds nothing; any thread.
#ifndef ENGINE_DATA_PROVIDERS_NULL_DATA_PROVIDER_H_
#define ENGINE_DATA_PROVIDERS_NULL_DATA_PROVIDER_H_

#include "engine/data_providers/data_provider.h"

namespace phishing {
namespace data_providers {

class NullDataProvider : public IDataProvider {
 public:
  void Add(const Item&) override {}
  void Update(const Item&) override {}
  bool Find(std::string_view, uint32_t, std::list<Item>&) const override { return false; }
};

}  // namespace data_providers
}  // namespace phishing

#endif  // ENGINE_DATA_PROVIDERS_NULL_DATA_PROVIDER_H_
