// Test helper: a data-provider item from its value and silent flag, without extra fields.
#ifndef TESTING_ENGINE_PROVIDER_ITEM_H_
#define TESTING_ENGINE_PROVIDER_ITEM_H_

#include <string>
#include <utility>

#include "engine/data_providers/data_provider.h"

namespace phishing {
namespace testing {

inline IDataProvider::Item MakeItem(std::string value, bool silent = false) {
  IDataProvider::Item item;
  item.value = std::move(value);
  item.silent = silent;
  return item;
}

}  // namespace testing
}  // namespace phishing

#endif  // TESTING_ENGINE_PROVIDER_ITEM_H_
