// bucket_block: layout helpers for one bucket of a string-trie hash node. A block is one heap
// array: a header [entry count][one tag byte per entry][one length per entry] followed by the
// packed entry data [suffix bytes][value index, map form only] in entry order. A tag is eight
// bits of the suffix's hash, so a lookup scans the small header and compares key bytes only
// where tag and length agree. Fields are read and written through memcpy (no alignment).
// Pure functions over caller-owned memory; thread safety is the caller's.
#ifndef ENGINE_DATA_PROVIDERS_HAT_TRIE_BUCKET_BLOCK_H_
#define ENGINE_DATA_PROVIDERS_HAT_TRIE_BUCKET_BLOCK_H_

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tsl {
namespace detail_htrie_hash {

template <class CharT, class KeySizeT, bool HasIndex>
struct bucket_block {
  static_assert(sizeof(CharT) == 1, "keys are byte strings");
  static_assert(std::is_unsigned<KeySizeT>::value, "key lengths are unsigned");

  using index_type = std::uint16_t;
  using count_type = std::uint16_t;  // a hash node holds at most 65535 entries

  static constexpr std::size_t kMaxKeySize =
      static_cast<std::size_t>(std::numeric_limits<KeySizeT>::max()) - 1;
  static constexpr std::size_t kCountSize = sizeof(count_type);
  static constexpr std::size_t kLengthSize = sizeof(KeySizeT);
  static constexpr std::size_t kIndexSize = HasIndex ? sizeof(index_type) : 0;
  static constexpr std::size_t npos = std::numeric_limits<std::size_t>::max();

  // One entry as the node's passes over all entries see it.
  struct entry {
    const CharT* suffix;
    std::size_t length;
    std::uint8_t tag;
    index_type index;  // 0 in the set form
  };

  static std::uint8_t tag_of(std::size_t hash) {
    return static_cast<std::uint8_t>(hash >> (8 * sizeof(std::size_t) - 8));
  }

  static std::size_t header_size(std::size_t count) {
    return kCountSize + count * (1 + kLengthSize);
  }
  // Bytes an entry takes in the data part.
  static std::size_t data_size(std::size_t suffix_size) { return suffix_size + kIndexSize; }

  static std::size_t count(const char* block) {
    count_type n;
    std::memcpy(&n, block, kCountSize);
    return n;
  }
  static std::uint8_t tag(const char* block, std::size_t i) {
    return static_cast<std::uint8_t>(block[kCountSize + i]);
  }
  static std::size_t length(const char* block, std::size_t n, std::size_t i) {
    KeySizeT length;
    std::memcpy(&length, block + kCountSize + n + i * kLengthSize, kLengthSize);
    return length;
  }
  static const char* data(const char* block, std::size_t n) { return block + header_size(n); }

  // Entry i, whose data starts `offset` bytes into the data part.
  static entry entry_at(const char* block, std::size_t i, std::size_t offset) {
    const std::size_t n = count(block);
    const std::size_t size = length(block, n, i);
    const char* at = data(block, n) + offset;
    index_type index = 0;
    if constexpr (HasIndex) std::memcpy(&index, at + size, kIndexSize);
    return entry{reinterpret_cast<const CharT*>(at), size, tag(block, i), index};
  }

  // Index of the entry equal to (suffix, suffix_size) with tag `t`, or npos; `offset` receives
  // its data offset. On npos, `data_end` (when given) receives the size of the data part.
  static std::size_t find(const char* block, const CharT* suffix, std::size_t suffix_size,
                          std::uint8_t t, std::size_t* offset, std::size_t* data_end) {
    const std::size_t n = count(block);
    const char* entries = data(block, n);
    std::size_t summed = 0;  // entries whose sizes are in `position`
    std::size_t position = 0;
    auto check = [&](std::size_t i) {
      if (length(block, n, i) != suffix_size) return false;
      for (; summed < i; ++summed) position += data_size(length(block, n, summed));
      return std::memcmp(entries + position, suffix, suffix_size) == 0;
    };
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i needle = _mm_set1_epi8(static_cast<char>(t));
    for (; i + 16 <= n; i += 16) {
      const __m128i tags =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + kCountSize + i));
      unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(tags, needle)));
      for (; mask != 0; mask &= mask - 1) {
        const std::size_t j = i + static_cast<std::size_t>(__builtin_ctz(mask));
        if (check(j)) {
          *offset = position;
          return j;
        }
      }
    }
#endif
    for (; i < n; ++i) {
      if (tag(block, i) == t && check(i)) {
        *offset = position;
        return i;
      }
    }
    if (data_end != nullptr) {
      for (; summed < n; ++summed) position += data_size(length(block, n, summed));
      *data_end = position;
    }
    return npos;
  }

  // Appends an entry to `block` (null for an empty bucket) whose data part is `data_end` bytes
  // long; returns the grown block. Throws std::bad_alloc with `block` unchanged.
  static char* append(char* block, std::size_t data_end, const CharT* suffix,
                      std::size_t suffix_size, std::uint8_t t, index_type index) {
    const std::size_t n = block == nullptr ? 0 : count(block);
    char* grown = static_cast<char*>(
        std::realloc(block, header_size(n + 1) + data_end + data_size(suffix_size)));
    if (grown == nullptr) throw std::bad_alloc();
    // Open one tag slot and one length slot: the data moves first, out of the lengths' way.
    std::memmove(grown + header_size(n + 1), grown + header_size(n), data_end);
    std::memmove(grown + kCountSize + n + 1, grown + kCountSize + n, n * kLengthSize);
    grown[kCountSize + n] = static_cast<char>(t);
    write_entry(grown, n + 1, n, data_end, suffix, suffix_size, index);
    const count_type new_count = static_cast<count_type>(n + 1);
    std::memcpy(grown, &new_count, kCountSize);
    return grown;
  }

  // Starts a block of `n` entries (allocated by the caller at its final size).
  static void init(char* block, std::size_t n) {
    const count_type value = static_cast<count_type>(n);
    std::memcpy(block, &value, kCountSize);
  }

  // Writes entry i of a block of `n` entries: its tag, length and data at `offset`.
  static void put(char* block, std::size_t n, std::size_t i, std::size_t offset, const entry& e) {
    block[kCountSize + i] = static_cast<char>(e.tag);
    write_entry(block, n, i, offset, e.suffix, e.length, e.index);
  }

 private:
  static void write_entry(char* block, std::size_t n, std::size_t i, std::size_t offset,
                          const CharT* suffix, std::size_t suffix_size, index_type index) {
    const KeySizeT length = static_cast<KeySizeT>(suffix_size);
    std::memcpy(block + kCountSize + n + i * kLengthSize, &length, kLengthSize);
    char* at = block + header_size(n) + offset;
    if (suffix_size != 0) std::memcpy(at, suffix, suffix_size);
    if constexpr (HasIndex) {
      std::memcpy(at + suffix_size, &index, kIndexSize);
    } else {
      (void)index;
    }
  }
};

}  // namespace detail_htrie_hash
}  // namespace tsl

#endif  // ENGINE_DATA_PROVIDERS_HAT_TRIE_BUCKET_BLOCK_H_
