// Test helpers: building provider items and reading answers back in a comparable form.
#ifndef ENGINE_DATA_PROVIDERS_TESTS_PROVIDER_ITEMS_H_
#define ENGINE_DATA_PROVIDERS_TESTS_PROVIDER_ITEMS_H_

#include <functional>
#include <list>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/data_providers/data_provider.h"

namespace phishing {
namespace testing {

using Item = IDataProvider::Item;
using Texts = std::vector<std::string>;
using Fields = std::map<ExtraFieldID, Texts>;

inline Item MakeItem(std::string value, bool silent = false, const Fields& fields = {}) {
  Item item;
  item.value = std::move(value);
  item.silent = silent;
  for (const auto& [id, texts] : fields) item.extraFields[id] = texts;
  return item;
}

inline Fields FieldsOf(const Item& item) {
  return Fields(item.extraFields.begin(), item.extraFields.end());
}

// The one item a lookup answers; fails the test when there is not exactly one.
struct Answer {
  bool found = false;
  Item item;
};

inline Answer FindOne(const IDataProvider& provider, std::string_view text,
                      uint32_t firstMatchOnly = 0) {
  std::list<Item> out;
  Answer answer;
  answer.found = provider.Find(text, firstMatchOnly, out);
  if (answer.found != !out.empty() || out.size() > 1) {
    throw std::logic_error("a lookup answered " + std::to_string(out.size()) + " items");
  }
  if (answer.found) answer.item = out.front();
  return answer;
}

// The message of the std::exception `call` throws, or "" when it throws none.
template <class Exception>
std::string ErrorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const Exception& e) {
    return e.what();
  }
  return "";
}

}  // namespace testing
}  // namespace phishing

#endif  // ENGINE_DATA_PROVIDERS_TESTS_PROVIDER_ITEMS_H_
