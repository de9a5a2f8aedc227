// logical_ast::AddressMap: a map from keys made of object addresses (and small numbers) to
// values, for the lookups that an evaluation context makes on every rule of every page. Open
// addressing over a power-of-two table with linear probing and a multiplicative hash, so that
// a lookup is a few loads; nothing is erased but all at once by Clear. The values live in a
// deque: their addresses stay valid while the map grows, until Clear. `Hash` gives a 64-bit
// hash of a key whose high bits are mixed. Used by one thread at a time.
#ifndef ENGINE_LOGICAL_AST_ADDRESS_MAP_H_
#define ENGINE_LOGICAL_AST_ADDRESS_MAP_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

namespace logical_ast {

// The hash of one address, for AddressMap.
struct AddressHash {
  uint64_t operator()(const void* address) const {
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(address)) * 0x9E3779B97F4A7C15u;
  }
};

template <typename Key, typename Value, typename Hash = AddressHash>
class AddressMap {
 public:
  // The value of `key`, or null.
  Value* Find(const Key& key) {
    if (m_values.empty()) return nullptr;
    for (size_t at = SlotOf(key);; at = (at + 1) & Mask()) {
      const Slot& slot = m_slots[at];
      if (slot.value == nullptr) return nullptr;
      if (slot.key == key) return slot.value;
    }
  }

  // Keeps `value` under `key` unless the key has one; answers the key's value and whether it
  // was kept.
  std::pair<Value*, bool> Emplace(const Key& key, Value&& value) {
    if (Value* found = Find(key)) return {found, false};
    if (2 * (m_values.size() + 1) > m_slots.size()) Grow();
    m_values.push_back(std::move(value));
    Place(key, &m_values.back());
    return {&m_values.back(), true};
  }

  size_t size() const { return m_values.size(); }

  void Clear() {
    if (m_values.empty()) return;
    std::fill(m_slots.begin(), m_slots.end(), Slot{});
    m_values.clear();
  }

 private:
  struct Slot {
    Key key{};
    Value* value = nullptr;  // null: a free slot
  };
  static constexpr unsigned kFirstBits = 4;

  size_t Mask() const { return m_slots.size() - 1; }
  size_t SlotOf(const Key& key) const { return static_cast<size_t>(Hash{}(key) >> m_shift); }

  void Place(const Key& key, Value* value) {
    size_t at = SlotOf(key);
    while (m_slots[at].value != nullptr) at = (at + 1) & Mask();
    m_slots[at] = Slot{key, value};
  }

  // Doubles the table (or makes the first) and places every kept key again.
  void Grow() {
    const unsigned bits = m_slots.empty() ? kFirstBits : 64 - m_shift + 1;
    std::vector<Slot> old(size_t{1} << bits);
    old.swap(m_slots);
    m_shift = 64 - bits;
    for (const Slot& slot : old) {
      if (slot.value != nullptr) Place(slot.key, slot.value);
    }
  }

  std::vector<Slot> m_slots;  // empty or a power of two, at most half full
  unsigned m_shift = 64;      // 64 less the table's bits
  std::deque<Value> m_values;
};

}  // namespace logical_ast

#endif  // ENGINE_LOGICAL_AST_ADDRESS_MAP_H_
