// phishing::data_providers::Count: the provider behind the check "count". Each value text names
// a closed range of 32-bit integers ('7', '3;10', '3;inf'); a looked-up decimal number matches
// the first stored range, in insertion order, that holds it. Filled on one thread while the
// databases load, then searched by any number of threads at once.
#ifndef ENGINE_DATA_PROVIDERS_COUNT_H_
#define ENGINE_DATA_PROVIDERS_COUNT_H_

#include <cstdint>
#include <list>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/data_providers/data_provider.h"

namespace phishing {
namespace data_providers {

// An optional '+' or '-' and one or more decimal digits, nothing else, within int32_t. Throws
// std::runtime_error "parse_int error" for any other text.
int32_t ParseInt(std::string_view text);

// (min, max) of "<number>;<number>" or "<number>;inf", split at the first semicolon. Throws
// "parse_int error" for a bound that is no number (a text without a semicolon included) and
// "<text> is invalid range" when min > max.
std::pair<int32_t, int32_t> ParseRange(std::string_view text);

class Count : public IDataProvider {
 public:
  Count() = default;

  // Appends an entry for the item's range, also when the value text is stored already.
  void Add(const Item& item) override;
  // Replaces the item of the first entry with an equal value text. Throws std::runtime_error
  // "Cannot update: item is not exists: " + the value text when there is none.
  void Update(const Item& item) override;
  // Throws "parse_int error" when the text is no number, whatever is stored. Answers at most
  // one item; firstMatchOnly is not used.
  bool Find(std::string_view text, uint32_t firstMatchOnly, std::list<Item>& out) const override;

 private:
  struct Entry {
    Item item;
    int32_t min;
    int32_t max;
  };

  std::vector<Entry> entries;
};

}  // namespace data_providers
}  // namespace phishing

#endif  // ENGINE_DATA_PROVIDERS_COUNT_H_
