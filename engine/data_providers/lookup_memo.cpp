#include "engine/data_providers/lookup_memo.h"

#include <chrono>
#include <cstring>
#include <utility>

namespace phishing {

namespace {

// A multiply-and-mix hash of the text, eight bytes a step, with a seed made once per process
// from the clock and where the process was loaded.
uint64_t Hash(std::string_view text) {
  static const char anchor = 0;
  static const uint64_t seed =
      static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
      static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&anchor));
  constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15u;
  uint64_t hash = seed ^ (text.size() * kMultiplier);
  size_t at = 0;
  for (; at + 8 <= text.size(); at += 8) {
    uint64_t word;
    std::memcpy(&word, text.data() + at, 8);
    hash = (hash ^ word) * kMultiplier;
    hash ^= hash >> 29;
  }
  uint64_t tail = 0;
  std::memcpy(&tail, text.data() + at, text.size() - at);
  hash = (hash ^ tail) * kMultiplier;
  return hash ^ (hash >> 32);
}

}  // namespace

size_t LookupMemo::PlaceHash::operator()(const Place& place) const {
  constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15u;
  uint64_t hash = reinterpret_cast<uintptr_t>(place.owner) * kMultiplier;
  hash = (hash ^ reinterpret_cast<uintptr_t>(place.data)) * kMultiplier;
  hash = (hash ^ place.size) * kMultiplier;
  return static_cast<size_t>(hash ^ (hash >> 32));
}

const std::vector<uint32_t>* LookupMemo::Find(const void* owner, std::string_view text) const {
  if (text.size() < kMinBytes) return nullptr;
  const auto kept = m_entries.find(Place{owner, text.data(), text.size()});
  if (kept == m_entries.end()) return nullptr;
  const uint64_t hash = Hash(text);
  for (const Kept& entry : kept->second) {
    if (entry.hash == hash) return &entry.found;
  }
  return nullptr;
}

const std::vector<uint32_t>* LookupMemo::Store(const void* owner, std::string_view text,
                                               std::vector<uint32_t> found) {
  if (text.size() < kMinBytes) return nullptr;
  std::vector<Kept>& kept = m_entries[Place{owner, text.data(), text.size()}];
  kept.push_back({Hash(text), std::move(found)});
  return &kept.back().found;
}

}  // namespace phishing
