// bucket_block: layout helpers for one bucket of a string-trie hash node. A block is a heap
// array of packed entries [length][suffix bytes][value index, map form only] closed by the
// length value all-ones. Entries are read and written through memcpy (no alignment).
// Pure functions over caller-owned memory; thread safety is the caller's.
#ifndef ENGINE_DATA_PROVIDERS_HAT_TRIE_BUCKET_BLOCK_H_
#define ENGINE_DATA_PROVIDERS_HAT_TRIE_BUCKET_BLOCK_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

namespace tsl {
namespace detail_htrie_hash {

template <class CharT, class KeySizeT, bool HasIndex>
struct bucket_block {
  static_assert(sizeof(CharT) == 1, "keys are byte strings");
  static_assert(std::is_unsigned<KeySizeT>::value, "key lengths are unsigned");

  using index_type = std::uint16_t;

  static constexpr KeySizeT kEndMarker = std::numeric_limits<KeySizeT>::max();
  static constexpr std::size_t kMaxKeySize = static_cast<std::size_t>(kEndMarker) - 1;
  static constexpr std::size_t kLengthSize = sizeof(KeySizeT);
  static constexpr std::size_t kIndexSize = HasIndex ? sizeof(index_type) : 0;
  static constexpr std::size_t npos = std::numeric_limits<std::size_t>::max();

  static std::size_t entry_size(std::size_t suffix_size) {
    return kLengthSize + suffix_size + kIndexSize;
  }

  static KeySizeT read_length(const char* entry) {
    KeySizeT length;
    std::memcpy(&length, entry, kLengthSize);
    return length;
  }

  static void write_length(char* entry, KeySizeT length) {
    std::memcpy(entry, &length, kLengthSize);
  }

  static bool is_end(const char* entry) { return read_length(entry) == kEndMarker; }

  static const CharT* suffix(const char* entry) {
    return reinterpret_cast<const CharT*>(entry + kLengthSize);
  }

  static index_type read_index(const char* entry) {
    index_type index = 0;
    if constexpr (HasIndex) {
      std::memcpy(&index, entry + kLengthSize + read_length(entry), kIndexSize);
    }
    return index;
  }

  // Writes one entry at `entry`; returns the position just after it.
  static char* write_entry(char* entry, const CharT* suffix, std::size_t suffix_size,
                           index_type index) {
    write_length(entry, static_cast<KeySizeT>(suffix_size));
    if (suffix_size != 0) std::memcpy(entry + kLengthSize, suffix, suffix_size);
    if constexpr (HasIndex) {
      std::memcpy(entry + kLengthSize + suffix_size, &index, kIndexSize);
    } else {
      (void)index;
    }
    return entry + entry_size(suffix_size);
  }

  static void write_end(char* at) { write_length(at, kEndMarker); }

  // Offset of the entry equal to (suffix, suffix_size), or npos. When `end_offset` is given it
  // receives the offset of the end marker whenever no entry matched.
  static std::size_t find(const char* block, const CharT* suffix, std::size_t suffix_size,
                          std::size_t* end_offset) {
    std::size_t offset = 0;
    for (;;) {
      const KeySizeT length = read_length(block + offset);
      if (length == kEndMarker) break;
      // First byte inline: most entries of equal length differ there already.
      if (length == suffix_size &&
          (length == 0 || (block[offset + kLengthSize] == suffix[0] &&
                           std::memcmp(block + offset + kLengthSize, suffix, length) == 0))) {
        return offset;
      }
      offset += entry_size(length);
    }
    if (end_offset != nullptr) *end_offset = offset;
    return npos;
  }
};

}  // namespace detail_htrie_hash
}  // namespace tsl

#endif  // ENGINE_DATA_PROVIDERS_HAT_TRIE_BUCKET_BLOCK_H_
