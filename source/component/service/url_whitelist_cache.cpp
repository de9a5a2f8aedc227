/*
 * Pairs a recency list that owns the URL text with a hash map whose string_view keys point into
 * that text. List nodes stay in place in memory when relinked, so a key is good for as long as its
 * entry lives. For that reason each removal takes the map key out before the list entry.
 */
#include "source/component/service/url_whitelist_cache.h"

namespace ostrel {
namespace mardel {

// A capacity of 0 is raised to 1, because Store would otherwise call back() on an empty list.
UrlWhitelistCache::UrlWhitelistCache(size_t capacity)
    : m_capacity(capacity == 0 ? 1 : capacity), m_entries(m_capacity) {}

UrlWhitelistCache::~UrlWhitelistCache() { Clear(); }

bool UrlWhitelistCache::Lookup(std::string_view url, bool* isWhite, uint64_t* generation) {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  if (generation != nullptr) *generation = m_generation;
  auto found = m_entries.find(url);
  if (found == m_entries.end()) return false;
  // Relinks the node without copying, so the stored iterator and the key's view both stay valid.
  m_recency.splice(m_recency.begin(), m_recency, found->second);
  *isWhite = found->second->second;
  return true;
}

void UrlWhitelistCache::Store(std::string url, bool isWhite) {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  auto existing = m_entries.find(url);
  if (existing != m_entries.end()) {
    auto entry = existing->second;
    m_entries.erase(existing);  // the key views the entry's text: erase it first
    m_recency.erase(entry);
  } else if (m_recency.size() >= m_capacity) {
    m_entries.erase(std::string_view(m_recency.back().first));
    m_recency.pop_back();
  }
  m_recency.emplace_front(std::move(url), isWhite);
  try {
    m_entries.emplace(std::string_view(m_recency.front().first), m_recency.begin());
  } catch (...) {
    m_recency.pop_front();
    throw;
  }
}

bool UrlWhitelistCache::Store(std::string url, bool isWhite, uint64_t generation) {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  if (generation != m_generation) return false;
  // Locks the recursive mutex again; the outer lock keeps Clear from slipping in after the
  // generation check.
  Store(std::move(url), isWhite);
  return true;
}

void UrlWhitelistCache::Clear() noexcept {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  ++m_generation;
  m_entries.clear();
  m_recency.clear();
}

size_t UrlWhitelistCache::Size() const {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  return m_recency.size();
}

}  // namespace mardel
}  // namespace ostrel
