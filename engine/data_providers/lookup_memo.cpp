/*
 * Keeps scan results under the place of a text (owner, address, size) and, within a place, under a
 * seeded hash of its bytes, so a buffer rewritten with other text gets an entry of its own. The
 * text itself is not copied. Callers look up with Find and, on a miss, scan and Store, passing one
 * HashOf value to both.
 */
#include "engine/data_providers/lookup_memo.h"

#include <chrono>
#include <cstring>
#include <utility>

#include "utils/multiply_xor.h"

namespace phishing {

namespace {

using ::utils::MultiplyXor;

// Secrets drawn once per process from the clock and where the process was loaded, odd so that
// no secret is zero.
struct Secrets {
  uint64_t lanes[4];
  uint64_t seed;
};

const Secrets& TheSecrets() {
  // A local static is initialized once even when threads race for it, so a text hashes alike
  // throughout the process.
  static const Secrets secrets = [] {
    static const char anchor = 0;
    uint64_t state =
        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&anchor));
    const auto next = [&state] {  // SplitMix64
      uint64_t z = (state += 0x9E3779B97F4A7C15u);
      z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
      z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
      return (z ^ (z >> 31)) | 1;
    };
    Secrets made{};
    for (uint64_t& lane : made.lanes) lane = next();
    made.seed = next();
    return made;
  }();
  return secrets;
}

// A multiply-and-mix hash of the text under the process's secrets. Four lanes take 64 bytes a
// step, each two words into one 128-bit product with its state, so that their multiplications
// overlap; the lanes are then mixed into one with the last bytes and the size.
uint64_t Hash(std::string_view text) {
  const Secrets& secrets = TheSecrets();
  const auto word = [&text](size_t at) {
    uint64_t value;
    // Copied rather than read through a cast pointer, as the text may start at an unaligned
    // address.
    std::memcpy(&value, text.data() + at, 8);
    return value;
  };
  uint64_t lanes[4];
  for (size_t lane = 0; lane < 4; ++lane) lanes[lane] = secrets.seed ^ secrets.lanes[lane];
  size_t at = 0;
  // A text of 1110 bytes takes 17 steps here (1088 bytes), then one 16-byte step below, and leaves
  // 6 bytes for the tail.
  for (; at + 64 <= text.size(); at += 64) {
    for (size_t lane = 0; lane < 4; ++lane) {
      const size_t from = at + 16 * lane;
      lanes[lane] = MultiplyXor(word(from) ^ secrets.lanes[lane], word(from + 8) ^ lanes[lane]);
    }
  }
  uint64_t hash = lanes[0];
  for (size_t lane = 1; lane < 4; ++lane)
    hash = MultiplyXor(hash ^ secrets.lanes[lane], lanes[lane]);
  for (; at + 16 <= text.size(); at += 16) {
    hash = MultiplyXor(word(at) ^ secrets.lanes[0], word(at + 8) ^ hash);
  }
  // At most 15 bytes remain, so they fit, padded with zeros. Mixing in the size at the end tells
  // apart texts whose tails differ only by trailing zero bytes.
  uint64_t tail[2] = {0, 0};
  if (at < text.size()) std::memcpy(tail, text.data() + at, text.size() - at);
  hash = MultiplyXor(tail[0] ^ secrets.lanes[1], tail[1] ^ hash);
  return MultiplyXor(hash ^ secrets.lanes[2], text.size() ^ secrets.seed);
}

}  // namespace

size_t LookupMemo::PlaceHash::operator()(const Place& place) const {
  constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15u;
  uint64_t hash = reinterpret_cast<uintptr_t>(place.owner) * kMultiplier;
  hash = (hash ^ reinterpret_cast<uintptr_t>(place.data)) * kMultiplier;
  hash = (hash ^ place.size) * kMultiplier;
  // The high bits, where the multiplications mix best, are folded into the low ones, which the
  // narrowing to size_t and the choice of a bucket may depend on.
  return static_cast<size_t>(hash ^ (hash >> 32));
}

uint64_t LookupMemo::HashOf(std::string_view text) { return Hash(text); }

const std::vector<uint32_t>* LookupMemo::Find(const void* owner, std::string_view text) const {
  // Checked before hashing, so a short text costs no pass over its bytes.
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
  // No search for an equal hash is made: after a repeated Store, Find still answers the earlier
  // entry.
  kept.push_back({hash, std::move(found)});
  // The pointer leads into the place's vector, which may move its entries when another is added.
  return &kept.back().found;
}

}  // namespace phishing
