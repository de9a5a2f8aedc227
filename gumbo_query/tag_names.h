// TagByName: gumbo's tag for a tag name as written, the answer of gumbo_tagn_enum on the name
// lowercased, for the nesting pre-scan that looks up every tag of a page. A name of more than
// 16 bytes (longer than any of gumbo's) is GUMBO_TAG_UNKNOWN. Any thread.
#ifndef GUMBO_QUERY_TAG_NAMES_H_
#define GUMBO_QUERY_TAG_NAMES_H_

#include <gumbo.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace GumboQuery {
namespace tag_names_internal {

// gumbo's tag names in an open-addressed table, keyed by the name lowercased and packed into
// two words: one fold of the name and one compare of two words, where gumbo_tagn_enum folds
// the case of both sides byte by byte.
class TagNames {
 public:
  TagNames() {
    for (int tag = 0; tag < GUMBO_TAG_UNKNOWN; ++tag) {
      Key key;
      if (!KeyOf(gumbo_normalized_tagname(static_cast<GumboTag>(tag)), &key)) continue;
      size_t slot = SlotOf(key);
      while (slots_[slot].key.length != 0) slot = (slot + 1) % kSlots;
      slots_[slot] = Slot{key, static_cast<GumboTag>(tag)};
    }
  }

  GumboTag Find(std::string_view name) const {
    Key key;
    if (!KeyOf(name, &key)) return GUMBO_TAG_UNKNOWN;
    for (size_t slot = SlotOf(key); slots_[slot].key.length != 0; slot = (slot + 1) % kSlots) {
      const Key& other = slots_[slot].key;
      if (other.low == key.low && other.high == key.high && other.length == key.length) {
        return slots_[slot].tag;
      }
    }
    return GUMBO_TAG_UNKNOWN;
  }

 private:
  static constexpr int kSlotBits = 9;  // more than three slots a tag
  static constexpr size_t kSlots = size_t{1} << kSlotBits;
  struct Key {
    uint64_t low = 0;  // the lowercased bytes, zero-padded
    uint64_t high = 0;
    size_t length = 0;  // 0: an empty slot
  };
  struct Slot {
    Key key;
    GumboTag tag = GUMBO_TAG_UNKNOWN;
  };

  // The words are put together in registers: bytes stored one by one and read back as words
  // would stall the read.
  static bool KeyOf(std::string_view name, Key* key) {
    if (name.empty() || name.size() > 16) return false;
    uint64_t words[2] = {0, 0};
    for (size_t i = 0; i < name.size(); ++i) {
      const char c = name[i];
      const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
      words[i / 8] |= uint64_t{static_cast<unsigned char>(lower)} << (8 * (i % 8));
    }
    key->low = words[0];
    key->high = words[1];
    key->length = name.size();
    return true;
  }

  static size_t SlotOf(const Key& key) {
    const uint64_t mixed = (key.low * 0x9E3779B97F4A7C15u) ^ (key.high * 0xC2B2AE3D27D4EB4Fu) ^
                           (key.length * 0x165667B19E3779F9u);
    return static_cast<size_t>(mixed >> (64 - kSlotBits));
  }

  std::array<Slot, kSlots> slots_{};
};

}  // namespace tag_names_internal

// Inline: the pre-scan calls it for every tag.
inline GumboTag TagByName(std::string_view name) {
  static const tag_names_internal::TagNames names;
  return names.Find(name);
}

}  // namespace GumboQuery

#endif  // GUMBO_QUERY_TAG_NAMES_H_
