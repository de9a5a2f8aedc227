// phishing::data_providers::LazyIndex<T>: the lookup structure a provider derives from its
// store (the inclusion provider's substring automaton, the regular-expression prefilter). The
// load builds it once the last item is in (IDataProvider::PrepareLookups); a provider used
// without that builds it on its first lookup, under a lock, so lookups on several threads see
// one index. Reset, for a store that changes, runs only while no lookup does.
#ifndef ENGINE_DATA_PROVIDERS_LAZY_INDEX_H_
#define ENGINE_DATA_PROVIDERS_LAZY_INDEX_H_

#include <atomic>
#include <memory>
#include <mutex>

namespace phishing {
namespace data_providers {

template <typename T>
class LazyIndex {
 public:
  // The index; `build` () -> std::unique_ptr<const T> makes it when there is none.
  template <typename Build>
  const T& Get(Build&& build) const {
    if (!m_built.load(std::memory_order_acquire)) {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (!m_built.load(std::memory_order_relaxed)) {
        m_index = build();
        m_built.store(true, std::memory_order_release);
      }
    }
    return *m_index;
  }

  bool Built() const { return m_built.load(std::memory_order_acquire); }

  void Reset() {
    m_built.store(false, std::memory_order_release);
    m_index.reset();
  }

 private:
  mutable std::mutex m_mutex;
  mutable std::unique_ptr<const T> m_index;
  mutable std::atomic<bool> m_built{false};
};

}  // namespace data_providers
}  // namespace phishing

#endif  // ENGINE_DATA_PROVIDERS_LAZY_INDEX_H_
