#include "engine/data_providers/lookup_memo.h"

#include <chrono>
#include <cstring>
#include <utility>

namespace phishing {

namespace {

// A multiply-and-mix hash of the text, with a seed made once per process from the clock and
// where the process was loaded. Four lanes take 32 bytes a step, each eight, so that their
// multiplications overlap; the lanes are then mixed into one with the last bytes.
uint64_t Hash(std::string_view text) {
  static const char anchor = 0;
  static const uint64_t seed =
      static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
      static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&anchor));
  constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15u;
  const auto mix = [](uint64_t hash, uint64_t word) {
    hash = (hash ^ word) * kMultiplier;
    return hash ^ (hash >> 29);
  };
  const auto word = [&text](size_t at) {
    uint64_t value;
    std::memcpy(&value, text.data() + at, 8);
    return value;
  };
  uint64_t lanes[4] = {seed ^ (text.size() * kMultiplier), seed + 1, seed + 2, seed + 3};
  size_t at = 0;
  for (; at + 32 <= text.size(); at += 32) {
    for (size_t lane = 0; lane < 4; ++lane) lanes[lane] = mix(lanes[lane], word(at + 8 * lane));
  }
  uint64_t hash = lanes[0];
  for (size_t lane = 1; lane < 4; ++lane) hash = mix(hash, lanes[lane]);
  for (; at + 8 <= text.size(); at += 8) hash = mix(hash, word(at));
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

uint64_t LookupMemo::HashOf(std::string_view text) { return Hash(text); }

const std::vector<uint32_t>* LookupMemo::Find(const void* owner, std::string_view text) const {
  if (text.size() < kMinBytes) return nullptr;
  return Find(owner, text, Hash(text));
}

const std::vector<uint32_t>* LookupMemo::Store(const void* owner, std::string_view text,
                                               std::vector<uint32_t> found) {
  if (text.size() < kMinBytes) return nullptr;
  return Store(owner, text, Hash(text), std::move(found));
}

const std::vector<uint32_t>* LookupMemo::Find(const void* owner, std::string_view text,
                                              uint64_t hash) const {
  if (text.size() < kMinBytes) return nullptr;
  const auto kept = m_entries.find(Place{owner, text.data(), text.size()});
  if (kept == m_entries.end()) return nullptr;
  for (const Kept& entry : kept->second) {
    if (entry.hash == hash) return &entry.found;
  }
  return nullptr;
}

const std::vector<uint32_t>* LookupMemo::Store(const void* owner, std::string_view text,
                                               uint64_t hash, std::vector<uint32_t> found) {
  if (text.size() < kMinBytes) return nullptr;
  std::vector<Kept>& kept = m_entries[Place{owner, text.data(), text.size()}];
  kept.push_back({hash, std::move(found)});
  return &kept.back().found;
}

}  // namespace phishing
