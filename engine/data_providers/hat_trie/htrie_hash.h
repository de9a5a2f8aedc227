// tsl::detail_htrie_hash::htrie_hash: burst trie of byte strings (keys up to 65534 bytes) in a
// set form (T = void) and a map form (T = the mapped value). Trie nodes with 256 children sit
// above hash nodes that keep the rest of each key in packed buckets; a hash node that reaches
// the burst threshold becomes a trie node. Nothing is ever removed.
// Threads: find and iteration only read and may run concurrently; insert and access must not
// run while anything else uses the same trie.
#ifndef ENGINE_DATA_PROVIDERS_HAT_TRIE_HTRIE_HASH_H_
#define ENGINE_DATA_PROVIDERS_HAT_TRIE_HTRIE_HASH_H_

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/data_providers/hat_trie/htrie_nodes.h"
#include "engine/data_providers/hat_trie/str_hash.h"

namespace tsl {
namespace detail_htrie_hash {

template <class CharT, class T, class Hash = tsl::ah::str_hash<CharT>,
          class KeySizeT = std::uint16_t>
class htrie_hash {
 public:
  static constexpr bool has_value = !std::is_void<T>::value;
  using anode_type = anode<CharT, T, Hash, KeySizeT>;
  using trie_node_type = trie_node<CharT, T, Hash, KeySizeT>;
  using hash_node_type = hash_node<CharT, T, Hash, KeySizeT>;
  using mapped_type = typename hash_node_type::mapped_type;
  using key_string = std::basic_string<CharT>;
  using key_view = std::basic_string_view<CharT>;

  static constexpr float kDefaultMaxLoadFactor = 8.0f;
  static constexpr std::size_t kDefaultBurstThreshold = 16384;
  static constexpr std::size_t kNewNodeBucketCount = 32;
  static constexpr std::size_t kMaxKeySize = hash_node_type::block::kMaxKeySize;

  // Position of one key: a key ending at a trie node, or an entry of a hash node.
  class iterator {
   public:
    iterator() = default;

    bool operator==(const iterator& other) const {
      return node_ == other.node_ && bucket_ == other.bucket_ && slot_ == other.slot_;
    }
    bool operator!=(const iterator& other) const { return !(*this == other); }

    // Next key in trie order: end-of-key first, then children by unsigned byte.
    iterator& operator++() {
      if (node_->is_trie_node()) {
        seek_from(static_cast<const trie_node_type*>(node_), 0);
        return *this;
      }
      const auto* hash = static_cast<const hash_node_type*>(node_);
      const char* block_data = hash->bucket(bucket_);
      const std::size_t n = block::count(block_data);
      offset_ += block::data_size(block::length(block_data, n, slot_));
      if (++slot_ < n) return *this;
      if (seek_bucket(hash, bucket_ + 1)) return *this;
      leave(node_);
      return *this;
    }

    // The key text: child bytes from the root down, then the entry's suffix.
    void key(key_string& out) const {
      out.clear();
      for (const anode_type* n = node_; n->parent() != nullptr; n = n->parent()) {
        out.push_back(n->child_byte());
      }
      std::reverse(out.begin(), out.end());
      if (node_->is_hash_node()) {
        const typename block::entry e = current_entry();
        out.append(e.suffix, e.length);
      }
    }
    key_string key() const {
      key_string out;
      key(out);
      return out;
    }

    // Map form: the value stored for the key.
    template <bool V = has_value, class = std::enable_if_t<V>>
    const mapped_type& value() const {
      return mutable_value();
    }

   private:
    friend class htrie_hash;

    using block = typename hash_node_type::block;

    explicit iterator(const trie_node_type* node) : node_(node) {}
    iterator(const hash_node_type* node, std::size_t bucket, std::size_t slot, std::size_t offset)
        : node_(node), bucket_(bucket), slot_(slot), offset_(offset) {}

    typename block::entry current_entry() const {
      const auto* hash = static_cast<const hash_node_type*>(node_);
      return block::entry_at(hash->bucket(bucket_), slot_, offset_);
    }

    static iterator first_of(const anode_type* root) {
      iterator it;
      if (root == nullptr) return it;
      if (root->is_hash_node()) {
        const auto* hash = static_cast<const hash_node_type*>(root);
        if (!it.seek_bucket(hash, 0)) it = iterator();
        return it;
      }
      const auto* trie = static_cast<const trie_node_type*>(root);
      if (trie->has_end_of_key()) return iterator(trie);
      it.seek_from(trie, 0);
      return it;
    }

    mapped_type& mutable_value() const {
      if (node_->is_trie_node()) {
        return static_cast<const trie_node_type*>(node_)->end_of_key()->value;
      }
      auto* hash = const_cast<hash_node_type*>(static_cast<const hash_node_type*>(node_));
      return hash->value(current_entry().index);
    }

    // Moves to the first entry of `hash` in a bucket at or after `from`.
    bool seek_bucket(const hash_node_type* hash, std::size_t from) {
      for (std::size_t b = from; b < hash->bucket_count(); ++b) {
        if (hash->bucket(b) == nullptr) continue;
        node_ = hash;
        bucket_ = b;
        slot_ = 0;
        offset_ = 0;
        return true;
      }
      return false;
    }

    // Moves to the first key below child slot `from` (or later) of `trie`, climbing to the
    // ancestors' later slots when there is none; the end position after the last key.
    void seek_from(const trie_node_type* trie, std::size_t from) {
      for (;;) {
        const std::size_t slot = trie->next_child(from);
        if (slot == trie_node_type::kChildCount) {
          const trie_node_type* up = trie->parent();
          if (up == nullptr) {
            *this = iterator();
            return;
          }
          from = static_cast<unsigned char>(trie->child_byte()) + std::size_t{1};
          trie = up;
          continue;
        }
        const anode_type* child = trie->child(slot);
        if (child->is_hash_node()) {
          if (seek_bucket(static_cast<const hash_node_type*>(child), 0)) return;
          from = slot + 1;
          continue;
        }
        trie = static_cast<const trie_node_type*>(child);
        if (trie->has_end_of_key()) {
          *this = iterator(trie);
          return;
        }
        from = 0;
      }
    }

    void leave(const anode_type* node) {
      const trie_node_type* up = node->parent();
      if (up == nullptr) {
        *this = iterator();
        return;
      }
      seek_from(up, static_cast<unsigned char>(node->child_byte()) + std::size_t{1});
    }

    const anode_type* node_ = nullptr;
    std::size_t bucket_ = 0;
    std::size_t slot_ = 0;    // entry index in the bucket
    std::size_t offset_ = 0;  // the entry's data offset in the bucket
  };

  explicit htrie_hash(float max_load_factor = kDefaultMaxLoadFactor,
                      std::size_t burst_threshold = kDefaultBurstThreshold)
      : max_load_factor_(max_load_factor), burst_threshold_(burst_threshold) {}

  htrie_hash(const htrie_hash&) = delete;
  htrie_hash& operator=(const htrie_hash&) = delete;
  htrie_hash(htrie_hash&& other) noexcept
      : root_(std::move(other.root_)),
        key_count_(std::exchange(other.key_count_, 0)),
        max_load_factor_(other.max_load_factor_),
        burst_threshold_(other.burst_threshold_) {}
  htrie_hash& operator=(htrie_hash&& other) noexcept {
    root_ = std::move(other.root_);
    key_count_ = std::exchange(other.key_count_, 0);
    max_load_factor_ = other.max_load_factor_;
    burst_threshold_ = other.burst_threshold_;
    return *this;
  }
  ~htrie_hash() = default;

  std::size_t size() const { return key_count_; }
  bool empty() const { return key_count_ == 0; }
  float max_load_factor() const { return max_load_factor_; }
  // Reaches only hash nodes created from now on.
  void max_load_factor(float value) { max_load_factor_ = value; }
  std::size_t burst_threshold() const { return burst_threshold_; }
  // The top node, null before the first insertion (for tests and diagnostics).
  const anode_type* root() const { return root_.get(); }

  iterator begin() const { return iterator::first_of(root_.get()); }
  iterator end() const { return iterator(); }

  // Exact lookup; never fails, whatever the key's length.
  iterator find(const CharT* key, std::size_t key_size) const {
    if (root_ == nullptr) return end();
    const anode_type* current = root_.get();
    std::size_t i = 0;
    while (current->is_trie_node() && i < key_size) {
      current = static_cast<const trie_node_type*>(current)->child(byte_at(key, i));
      if (current == nullptr) return end();
      ++i;
    }
    if (current->is_hash_node()) {
      const auto* hash = static_cast<const hash_node_type*>(current);
      std::size_t bucket = 0;
      std::size_t slot = 0;
      std::size_t offset = 0;
      if (!hash->find(key + i, key_size - i, &bucket, &slot, &offset)) return end();
      return iterator(hash, bucket, slot, offset);
    }
    const auto* trie = static_cast<const trie_node_type*>(current);
    return trie->has_end_of_key() ? iterator(trie) : end();
  }
  iterator find(key_view key) const { return find(key.data(), key.size()); }

  // Set form. Throws std::length_error "Key is too long." beyond kMaxKeySize bytes.
  template <bool V = has_value, class = std::enable_if_t<!V>>
  std::pair<iterator, bool> insert(const CharT* key, std::size_t key_size) {
    no_value none;
    return insert_impl(key, key_size, none);
  }
  template <bool V = has_value, class = std::enable_if_t<!V>>
  std::pair<iterator, bool> insert(key_view key) {
    return insert(key.data(), key.size());
  }

  // Map form: `value` is taken over only when the key is new; otherwise it stays with the
  // caller and the stored value is kept.
  template <bool V = has_value, class = std::enable_if_t<V>>
  std::pair<iterator, bool> insert(const CharT* key, std::size_t key_size, mapped_type&& value) {
    return insert_impl(key, key_size, value);
  }
  template <bool V = has_value, class = std::enable_if_t<V>>
  std::pair<iterator, bool> insert(key_view key, mapped_type&& value) {
    return insert(key.data(), key.size(), std::move(value));
  }

  // Map form: the stored value, inserting an empty one for an absent key.
  template <bool V = has_value, class = std::enable_if_t<V>>
  mapped_type& access(const CharT* key, std::size_t key_size) {
    const iterator found = find(key, key_size);
    if (found != end()) return found.mutable_value();
    if (key_size > kMaxKeySize) throw std::length_error("Key is too long.");
    mapped_type empty_value{};
    return insert_impl(key, key_size, empty_value).first.mutable_value();
  }
  template <bool V = has_value, class = std::enable_if_t<V>>
  mapped_type& access(key_view key) {
    return access(key.data(), key.size());
  }

 private:
  using value_node = typename trie_node_type::value_node;

  static std::size_t byte_at(const CharT* key, std::size_t i) {
    return static_cast<unsigned char>(key[i]);
  }

  std::pair<iterator, bool> insert_impl(const CharT* key, std::size_t key_size,
                                        mapped_type& value) {
    if (key_size > kMaxKeySize) throw std::length_error("Key is too long.");
    if (root_ == nullptr) {
      root_ = std::make_unique<hash_node_type>(kNewNodeBucketCount, max_load_factor_, nullptr,
                                               CharT(0));
    }
    anode_type* current = root_.get();
    std::size_t i = 0;
    for (;;) {
      if (current->is_hash_node()) {
        auto* hash = static_cast<hash_node_type*>(current);
        if (hash->size() >= burst_threshold_) {
          current = replace_by_burst(hash);
          continue;
        }
        std::size_t bucket = 0;
        std::size_t slot = 0;
        std::size_t offset = 0;
        const bool inserted = hash->insert(key + i, key_size - i, value, &bucket, &slot, &offset);
        if (inserted) ++key_count_;
        return {iterator(hash, bucket, slot, offset), inserted};
      }
      auto* trie = static_cast<trie_node_type*>(current);
      if (i == key_size) {
        if (trie->has_end_of_key()) return {iterator(trie), false};
        auto node = std::make_unique<value_node>();
        node->value = std::move(value);
        trie->set_end_of_key(std::move(node));
        ++key_count_;
        return {iterator(trie), true};
      }
      anode_type* child = trie->child(byte_at(key, i));
      if (child == nullptr) {
        auto hash =
            std::make_unique<hash_node_type>(kNewNodeBucketCount, max_load_factor_, trie, key[i]);
        std::size_t bucket = 0;
        std::size_t slot = 0;
        std::size_t offset = 0;
        hash->insert(key + i + 1, key_size - i - 1, value, &bucket, &slot, &offset);
        const hash_node_type* stored = hash.get();
        trie->child_slot(byte_at(key, i)) = std::move(hash);
        ++key_count_;
        return {iterator(stored, bucket, slot, offset), true};
      }
      current = child;
      ++i;
    }
  }

  // Bursts `hash` and puts the new trie node in its place (destroying `hash`).
  trie_node_type* replace_by_burst(hash_node_type* hash) {
    std::unique_ptr<trie_node_type> trie = burst(*hash);
    trie_node_type* raw = trie.get();
    trie_node_type* parent = hash->parent();
    if (parent == nullptr) {
      root_ = std::move(trie);
    } else {
      parent->child_slot(static_cast<unsigned char>(hash->child_byte())) = std::move(trie);
    }
    return raw;
  }

  // Bucket count of a burst child receiving `count` suffixes: room for 16 more below its
  // load threshold.
  std::size_t burst_child_bucket_count(std::size_t count) const {
    const float per_bucket = clamp_load_factor(max_load_factor_);
    return static_cast<std::size_t>(std::ceil(static_cast<float>(count + 16) / per_bucket));
  }

  // Builds the trie node replacing `hash`. The structure is built with empty values first, so
  // a failed allocation leaves `hash` untouched; the values then move over without failing.
  std::unique_ptr<trie_node_type> burst(hash_node_type& hash) {
    using entry = typename hash_node_type::entry;
    std::array<std::size_t, trie_node_type::kChildCount> counts{};
    hash.for_each_entry([&](const entry& e) {
      if (e.length != 0) ++counts[byte_at(e.suffix, 0)];
    });

    auto trie = std::make_unique<trie_node_type>(hash.parent(), hash.child_byte());
    hash.for_each_entry([&](const entry& e) {
      if (e.length == 0) {
        trie->set_end_of_key(std::make_unique<value_node>());
        return;
      }
      const std::size_t b = byte_at(e.suffix, 0);
      auto* child = static_cast<hash_node_type*>(trie->child(b));
      if (child == nullptr) {
        auto fresh = std::make_unique<hash_node_type>(burst_child_bucket_count(counts[b]),
                                                      max_load_factor_, trie.get(), e.suffix[0]);
        child = fresh.get();
        trie->child_slot(b) = std::move(fresh);
      }
      mapped_type placeholder{};
      std::size_t bucket = 0;
      std::size_t slot = 0;
      std::size_t offset = 0;
      child->insert(e.suffix + 1, e.length - 1, placeholder, &bucket, &slot, &offset);
    });

    if constexpr (has_value) {
      std::array<std::size_t, trie_node_type::kChildCount> next_index{};
      hash.for_each_entry([&](const entry& e) {
        mapped_type& source = hash.value(e.index);
        if (e.length == 0) {
          trie->end_of_key()->value = std::move(source);
          return;
        }
        const std::size_t b = byte_at(e.suffix, 0);
        auto* child = static_cast<hash_node_type*>(trie->child(b));
        child->value(static_cast<typename hash_node_type::index_type>(next_index[b]++)) =
            std::move(source);
      });
    }
    return trie;
  }

  std::unique_ptr<anode_type> root_;
  std::uint64_t key_count_ = 0;
  float max_load_factor_;
  std::size_t burst_threshold_;
};

// Map-form value of the providers: owned NUL-terminated character arrays.
using value_list = std::vector<std::unique_ptr<char[]>>;
using string_set = htrie_hash<char, void, tsl::ah::str_hash<char>, unsigned short>;
using string_map = htrie_hash<char, value_list, tsl::ah::str_hash<char>, unsigned short>;

}  // namespace detail_htrie_hash
}  // namespace tsl

#endif  // ENGINE_DATA_PROVIDERS_HAT_TRIE_HTRIE_HASH_H_
