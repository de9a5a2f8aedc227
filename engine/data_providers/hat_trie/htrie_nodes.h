// Nodes of the string trie (htrie_hash): anode, the base of both kinds; trie_node, 256 child
// slots plus the object of the key that ends at it; hash_node, the rest of each key in packed
// bucket blocks. Owned and modified only by htrie_hash; safe for concurrent reads.
#ifndef ENGINE_DATA_PROVIDERS_HAT_TRIE_HTRIE_NODES_H_
#define ENGINE_DATA_PROVIDERS_HAT_TRIE_HTRIE_NODES_H_

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/data_providers/hat_trie/bucket_block.h"

namespace tsl {
namespace detail_htrie_hash {

// Stand-in value of the set form.
struct no_value {};

// Smallest max load factor a hash node accepts.
constexpr float kMinLoadFactor = 0.1f;

inline float clamp_load_factor(float max_load_factor) {
  return max_load_factor >= kMinLoadFactor ? max_load_factor : kMinLoadFactor;  // NaN too
}

// bucket_count * max_load_factor in single precision, truncated (saturates at the top).
inline std::size_t load_threshold_for(std::size_t bucket_count, float max_load_factor) {
  const float product = static_cast<float>(bucket_count) * max_load_factor;
  if (!(product < 18446744073709551615.0f)) return static_cast<std::size_t>(-1);
  return static_cast<std::size_t>(product);
}

// Smallest power of two >= value (1 for 0); value must not exceed 2^63.
inline std::size_t round_up_to_power_of_two(std::size_t value) {
  std::size_t power = 1;
  while (power < value) power <<= 1;
  return power;
}

template <class CharT, class T, class Hash, class KeySizeT>
class trie_node;

template <class CharT, class T, class Hash, class KeySizeT>
class anode {
 public:
  enum class node_type : std::uint8_t { hash_node = 0, trie_node = 1 };
  using trie_node_type = trie_node<CharT, T, Hash, KeySizeT>;

  anode(const anode&) = delete;
  anode& operator=(const anode&) = delete;
  virtual ~anode() = default;

  bool is_hash_node() const { return node_type_ == node_type::hash_node; }
  bool is_trie_node() const { return node_type_ == node_type::trie_node; }
  CharT child_byte() const { return child_byte_; }
  trie_node_type* parent() const { return parent_; }

 protected:
  anode(node_type type, trie_node_type* parent, CharT child_byte)
      : node_type_(type), child_byte_(child_byte), parent_(parent) {}

 private:
  node_type node_type_;
  CharT child_byte_;
  trie_node_type* parent_;
};

template <class CharT, class T, class Hash, class KeySizeT>
class trie_node final : public anode<CharT, T, Hash, KeySizeT> {
 public:
  using anode_type = anode<CharT, T, Hash, KeySizeT>;
  using mapped_type = std::conditional_t<std::is_void<T>::value, no_value, T>;
  static constexpr std::size_t kChildCount = 256;

  // The end-of-key object: an empty marker in the set form, the key's value in the map form.
  struct value_node {
    mapped_type value;
  };

  trie_node(trie_node* parent, CharT child_byte)
      : anode_type(anode_type::node_type::trie_node, parent, child_byte) {}
  ~trie_node() override { destroy_children(); }

  anode_type* child(std::size_t byte) const { return children_[byte].get(); }
  std::unique_ptr<anode_type>& child_slot(std::size_t byte) { return children_[byte]; }

  // Index of the first non-null child at or after `from`, kChildCount when there is none.
  std::size_t next_child(std::size_t from) const {
    while (from < kChildCount && children_[from] == nullptr) ++from;
    return from;
  }

  bool has_end_of_key() const { return end_of_key_ != nullptr; }
  value_node* end_of_key() const { return end_of_key_.get(); }
  void set_end_of_key(std::unique_ptr<value_node> node) { end_of_key_ = std::move(node); }

 private:
  // Frees the subtree without recursion: always descends to the highest child and deletes
  // nodes only once they have no children left, so each delete is one level deep.
  void destroy_children() noexcept {
    trie_node* current = this;
    for (;;) {
      std::size_t last = kChildCount;
      while (last > 0 && current->children_[last - 1] == nullptr) --last;
      if (last == 0) {
        if (current == this) return;
        trie_node* up = current->parent();
        up->children_[static_cast<unsigned char>(current->child_byte())].reset();
        current = up;
        continue;
      }
      std::unique_ptr<anode_type>& slot = current->children_[last - 1];
      if (slot->is_hash_node()) {
        slot.reset();
      } else {
        current = static_cast<trie_node*>(slot.get());
      }
    }
  }

  std::unique_ptr<value_node> end_of_key_;
  std::array<std::unique_ptr<anode_type>, kChildCount> children_;
};

template <class CharT, class T, class Hash, class KeySizeT>
class hash_node final : public anode<CharT, T, Hash, KeySizeT> {
 public:
  static constexpr bool has_value = !std::is_void<T>::value;
  using anode_type = anode<CharT, T, Hash, KeySizeT>;
  using trie_node_type = trie_node<CharT, T, Hash, KeySizeT>;
  using mapped_type = std::conditional_t<has_value, T, no_value>;
  using block = bucket_block<CharT, KeySizeT, has_value>;
  using index_type = typename block::index_type;
  using entry = typename block::entry;

  static constexpr std::size_t kMaxElements = 65535;

  hash_node(std::size_t bucket_count, float max_load_factor, trie_node_type* parent,
            CharT child_byte)
      : anode_type(anode_type::node_type::hash_node, parent, child_byte) {
    if (bucket_count > (std::size_t{1} << 63)) {
      throw std::length_error("The hash table exceeds its maxmimum size.");
    }
    const std::size_t rounded = round_up_to_power_of_two(bucket_count);
    if (rounded >= (std::size_t{1} << 60)) {
      throw std::length_error("The map exceeds its maxmimum bucket count.");
    }
    buckets_.assign(rounded, nullptr);
    mask_ = rounded - 1;
    max_load_factor_ = clamp_load_factor(max_load_factor);
    load_threshold_ = load_threshold_for(rounded, max_load_factor_);
  }

  ~hash_node() override {
    for (char* bucket : buckets_) std::free(bucket);
  }

  std::size_t bucket_count() const { return mask_ + 1; }
  std::size_t size() const { return element_count_; }
  float max_load_factor() const { return max_load_factor_; }
  std::size_t load_threshold() const { return load_threshold_; }
  const char* bucket(std::size_t index) const { return buckets_[index]; }

  mapped_type& value(index_type index) {
    if constexpr (has_value) {
      return values_[index];
    } else {
      (void)index;
      return values_;
    }
  }

  std::size_t hash_of(const CharT* suffix, std::size_t suffix_size) const {
    return Hash()(suffix, suffix_size);
  }

  // Finds `suffix`; on success stores its bucket, its entry index there and its data offset.
  bool find(const CharT* suffix, std::size_t suffix_size, std::size_t* bucket, std::size_t* slot,
            std::size_t* offset) const {
    const std::size_t hash = hash_of(suffix, suffix_size);
    const std::size_t index = hash & mask_;
    const char* block_data = buckets_[index];
    if (block_data == nullptr) return false;
    const std::size_t found =
        block::find(block_data, suffix, suffix_size, block::tag_of(hash), offset, nullptr);
    if (found == block::npos) return false;
    *bucket = index;
    *slot = found;
    return true;
  }

  // Adds `suffix` unless present; the value is moved in only when the suffix is new. Stores
  // the entry's position either way. On any failure the node and `value` are unchanged.
  bool insert(const CharT* suffix, std::size_t suffix_size, mapped_type& value, std::size_t* bucket,
              std::size_t* slot, std::size_t* offset) {
    const std::size_t hash = hash_of(suffix, suffix_size);
    const std::uint8_t tag = block::tag_of(hash);
    std::size_t index = hash & mask_;
    std::size_t data_end = 0;
    if (buckets_[index] != nullptr) {
      const std::size_t found =
          block::find(buckets_[index], suffix, suffix_size, tag, offset, &data_end);
      if (found != block::npos) {
        *bucket = index;
        *slot = found;
        return false;
      }
    }
    if (element_count_ >= load_threshold_) {
      if (bucket_count() > (std::size_t{1} << 61)) {
        throw std::length_error("The hash table exceeds its maxmimum size.");
      }
      rehash(bucket_count() * 4);
      index = hash & mask_;
      data_end = buckets_[index] == nullptr ? 0 : block_data_size(buckets_[index]);
    }
    if (stored_values() >= kMaxElements) {
      throw std::length_error("Can't insert value, too much values in the map.");
    }
    if (suffix_size > block::kMaxKeySize) throw std::length_error("Key is too long.");
    reserve_value_slot();

    index_type value_index = 0;
    if constexpr (has_value) value_index = static_cast<index_type>(values_.size());
    *slot = buckets_[index] == nullptr ? 0 : block::count(buckets_[index]);
    buckets_[index] =
        block::append(buckets_[index], data_end, suffix, suffix_size, tag, value_index);
    if constexpr (has_value) {
      values_.push_back(std::move(value));  // capacity reserved above: cannot throw
    } else {
      (void)value;
    }
    ++element_count_;
    *bucket = index;
    *offset = data_end;
    return true;
  }

  // Rebuilds the buckets for `count` (rounded up to a power of two) buckets; every new block
  // is allocated once at its final size. Entries sharing a new bucket keep their order.
  void rehash(std::size_t count) {
    if (count > (std::size_t{1} << 63)) {
      throw std::length_error("The hash table exceeds its maxmimum size.");
    }
    count = round_up_to_power_of_two(count);
    if (count == bucket_count()) return;
    if (count >= (std::size_t{1} << 60)) {
      throw std::length_error("cannot create std::vector larger than max_size()");
    }
    const std::size_t new_mask = count - 1;
    std::vector<std::size_t> entries(count, 0);  // per new bucket: entry count
    std::vector<std::size_t> bytes(count, 0);    // per new bucket: data size, then next offset
    std::vector<std::size_t> targets;
    targets.reserve(element_count_);
    for_each_entry([&](const entry& e) {
      const std::size_t target = hash_of(e.suffix, e.length) & new_mask;
      targets.push_back(target);
      ++entries[target];
      bytes[target] += block::data_size(e.length);
    });

    block_array fresh(count);
    for (std::size_t i = 0; i < count; ++i) {
      if (entries[i] == 0) continue;
      fresh.blocks[i] = static_cast<char*>(std::malloc(block::header_size(entries[i]) + bytes[i]));
      if (fresh.blocks[i] == nullptr) throw std::bad_alloc();
      block::init(fresh.blocks[i], entries[i]);
      bytes[i] = 0;
    }
    std::vector<std::size_t> next_slot(count, 0);
    std::size_t next = 0;
    for_each_entry([&](const entry& e) {
      const std::size_t target = targets[next++];
      block::put(fresh.blocks[target], entries[target], next_slot[target]++, bytes[target], e);
      bytes[target] += block::data_size(e.length);
    });

    buckets_.swap(fresh.blocks);  // `fresh` now frees the old blocks
    mask_ = new_mask;
    max_load_factor_ = clamp_load_factor(max_load_factor_);
    load_threshold_ = load_threshold_for(count, max_load_factor_);
  }

  // Calls f(entry) for every entry in storage order.
  template <class F>
  void for_each_entry(F&& f) const {
    for (const char* block_data : buckets_) {
      if (block_data == nullptr) continue;
      const std::size_t n = block::count(block_data);
      std::size_t offset = 0;
      for (std::size_t slot = 0; slot < n; ++slot) {
        const entry e = block::entry_at(block_data, slot, offset);
        f(e);
        offset += block::data_size(e.length);
      }
    }
  }

 private:
  // Bucket pointers that free their blocks unless handed over.
  struct block_array {
    explicit block_array(std::size_t count) : blocks(count, nullptr) {}
    ~block_array() {
      for (char* b : blocks) std::free(b);
    }
    std::vector<char*> blocks;
  };

  static std::size_t block_data_size(const char* block_data) {
    const std::size_t n = block::count(block_data);
    std::size_t size = 0;
    for (std::size_t i = 0; i < n; ++i) size += block::data_size(block::length(block_data, n, i));
    return size;
  }

  std::size_t stored_values() const {
    if constexpr (has_value) {
      return values_.size();
    } else {
      return element_count_;
    }
  }

  // Makes room for one more value: capacity rises to 1.5 times the size, or by the ordinary
  // doubling where that adds nothing.
  void reserve_value_slot() {
    if constexpr (has_value) {
      const std::size_t size = values_.size();
      if (size < values_.capacity()) return;
      const std::size_t wider = size * 3 / 2;
      values_.reserve(wider > size ? wider : size + (size == 0 ? 1 : size));
    }
  }

  using value_list = std::conditional_t<has_value, std::vector<mapped_type>, no_value>;

  value_list values_;
  std::size_t mask_ = 0;
  std::vector<char*> buckets_;
  std::uint16_t element_count_ = 0;
  float max_load_factor_ = 0;
  std::size_t load_threshold_ = 0;
};

}  // namespace detail_htrie_hash
}  // namespace tsl

#endif  // ENGINE_DATA_PROVIDERS_HAT_TRIE_HTRIE_NODES_H_
