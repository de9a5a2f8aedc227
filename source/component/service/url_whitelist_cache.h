// The service's cache of URL whitelist answers: the last `m_capacity` (100) URLs checked, keyed
// by their exact text, each with the answer of the trusted matches. A lookup hit refreshes the
// entry; a store puts it at the front and, when a new URL finds the cache full, drops the least
// recently used one. Clear starts a new generation: a store noted under an older one is
// dropped, so no answer asked before an update lands after it. Any thread: the cache's own
// recursive mutex is held only inside Lookup, Store, Clear and Size.
#ifndef SOURCE_COMPONENT_SERVICE_URL_WHITELIST_CACHE_H_
#define SOURCE_COMPONENT_SERVICE_URL_WHITELIST_CACHE_H_

#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace ostrel {
namespace mardel {

class UrlWhitelistCache {
 public:
  static constexpr size_t kDefaultCapacity = 100;

  explicit UrlWhitelistCache(size_t capacity = kDefaultCapacity);
  UrlWhitelistCache(const UrlWhitelistCache&) = delete;
  UrlWhitelistCache& operator=(const UrlWhitelistCache&) = delete;
  ~UrlWhitelistCache();

  // True with the cached answer in *isWhite when `url` is cached; the entry becomes the most
  // recently used one. Nothing is written to *isWhite on a miss. A non-null `generation`
  // receives the cache's generation at the lookup, hit or miss.
  bool Lookup(std::string_view url, bool* isWhite, uint64_t* generation = nullptr);
  // Caches `url` (taken over: copy it before the call) with `isWhite` as the most recently
  // used entry, replacing an entry of the same text. Throws std::bad_alloc; the cache stays
  // consistent (it may then hold one entry less).
  void Store(std::string url, bool isWhite);
  // Store, only while the cache is still at `generation` (from Lookup); false when dropped.
  bool Store(std::string url, bool isWhite, uint64_t generation);
  // Removes every entry and starts a new generation.
  void Clear() noexcept;
  size_t Size() const;
  size_t Capacity() const noexcept { return m_capacity; }

 private:
  using Entry = std::pair<std::string, bool>;
  using Recency = std::list<Entry>;  // front: most recently used

  const size_t m_capacity;
  mutable std::recursive_mutex m_mutex;
  uint64_t m_generation = 0;
  Recency m_recency;
  // Keys view the URL text owned by the entry they point to.
  std::unordered_map<std::string_view, Recency::iterator> m_entries;
};

}  // namespace mardel
}  // namespace ostrel

#endif  // SOURCE_COMPONENT_SERVICE_URL_WHITELIST_CACHE_H_
