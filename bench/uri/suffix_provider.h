// SuffixProvider: a map-backed data provider standing in for the domain provider in the
// public-suffix benchmarks; a lookup copies its key, as the real ones do. Filled before the
// timed loop, then read by one thread.
#ifndef BENCH_URI_SUFFIX_PROVIDER_H_
#define BENCH_URI_SUFFIX_PROVIDER_H_

#include <list>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/data_providers/data_provider.h"

namespace mardel_bench {

class SuffixProvider : public phishing::IDataProvider {
 public:
  void Add(const Item& item) override { m_items[item.value] = item; }
  void Update(const Item&) override {}
  bool Find(std::string_view text, uint32_t, std::list<Item>& out) const override {
    auto it = m_items.find(std::string(text));
    if (it == m_items.end()) return false;
    out.push_back(it->second);
    return true;
  }

 private:
  std::unordered_map<std::string, Item> m_items;
};

}  // namespace mardel_bench

#endif  // BENCH_URI_SUFFIX_PROVIDER_H_
