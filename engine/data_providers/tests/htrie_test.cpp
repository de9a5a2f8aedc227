/*
 * Checks a trie whose leaves are hash tables by running it beside simpler structures that must
 * agree with it. A std::map tells which keys and values should be present, and a small model
 * replays the insertions to predict the iteration order, which depends on bucket counts and on
 * when a full table bursts into a trie node. Further tests pin down those counts, empty keys and
 * zero bytes, the limits on key length and table size, and the destruction of a very deep trie.
 * Tests that need the shape walk the nodes from the root.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/data_providers/hat_trie/htrie_hash.h"

namespace {

using tsl::detail_htrie_hash::string_map;
using tsl::detail_htrie_hash::string_set;
using tsl::detail_htrie_hash::value_list;

using Texts = std::vector<std::string>;

value_list MakeList(const Texts& texts) {
  value_list list;
  for (const std::string& text : texts) {
    // The list owns zero-terminated copies without a length, so a text with a zero byte inside
    // reads back only up to it.
    std::unique_ptr<char[]> array(new char[text.size() + 1]);
    std::copy(text.begin(), text.end(), array.get());
    array[text.size()] = '\0';
    list.push_back(std::move(array));
  }
  return list;
}

Texts ReadList(const value_list& list) {
  Texts texts;
  for (const auto& array : list) texts.emplace_back(array.get());
  return texts;
}

template <class Trie>
std::vector<std::string> Keys(const Trie& trie) {
  std::vector<std::string> keys;
  for (auto it = trie.begin(); it != trie.end(); ++it) keys.push_back(it.key());
  return keys;
}

template <class Trie>
const typename Trie::hash_node_type* AsHash(const typename Trie::anode_type* node) {
  // The kind is checked before the cast and null passes through, so a test can assert the kind of
  // a node by comparing with null.
  if (node == nullptr || !node->is_hash_node()) return nullptr;
  return static_cast<const typename Trie::hash_node_type*>(node);
}

template <class Trie>
const typename Trie::trie_node_type* AsTrie(const typename Trie::anode_type* node) {
  if (node == nullptr || !node->is_trie_node()) return nullptr;
  return static_cast<const typename Trie::trie_node_type*>(node);
}

std::string Numbered(const std::string& prefix, size_t i) { return prefix + std::to_string(i); }

// Small model of the trie's shape that yields its iteration order: a hash node is its suffixes
// in append order; storage order is that order stably sorted by bucket.
class OrderModel {
 public:
  OrderModel(float max_load_factor, size_t burst_threshold)
      : load_factor_(max_load_factor), burst_threshold_(burst_threshold) {}

  void Insert(const std::string& key) {
    if (!root_) root_ = NewHash(32);
    Node* node = root_.get();
    size_t i = 0;
    for (;;) {
      if (!node->trie) {
        // The size is tested before the key is looked for, so a full node bursts even when the key
        // is already in it. The loop then meets the same node again as a trie node.
        if (node->entries.size() >= burst_threshold_) {
          Burst(node);
          continue;
        }
        Append(node, key.substr(i));
        return;
      }
      // The key is used up at this trie node, which records it with a flag instead of an entry.
      if (i == key.size()) {
        node->end = true;
        return;
      }
      // operator[] makes a null child for a new byte, and the reference lets the code below fill
      // that slot. The unsigned cast sorts bytes from 0x80 up after 0x7f.
      std::unique_ptr<Node>& child = node->children[static_cast<unsigned char>(key[i])];
      if (!child) {
        child = NewHash(32);
        Append(child.get(), key.substr(i + 1));
        return;
      }
      node = child.get();
      ++i;
    }
  }

  std::vector<std::string> Order() const {
    std::vector<std::string> out;
    if (root_) Walk(*root_, "", &out);
    return out;
  }

 private:
  // A hash node uses entries, present and buckets; once burst, trie is true and end and children
  // take over.
  struct Node {
    bool trie = false;
    bool end = false;
    std::map<unsigned char, std::unique_ptr<Node>> children;
    std::vector<std::string> entries;  // append order
    std::unordered_set<std::string> present;
    size_t buckets = 0;
  };

  std::unique_ptr<Node> NewHash(size_t buckets) const {
    auto node = std::make_unique<Node>();
    // Rounded up to a power of two because buckets are picked with the mask buckets - 1; 15
    // becomes 16.
    size_t power = 1;
    while (power < buckets) power <<= 1;
    node->buckets = power;
    return node;
  }

  void Append(Node* node, const std::string& suffix) const {
    // A duplicate has to leave before the growth test, or it would enlarge the table without
    // adding anything.
    if (node->present.count(suffix)) return;
    // Growth comes before the append: at load factor 8 a table of 32 buckets takes 256 entries,
    // and the 257th raises it to 128 buckets.
    if (node->entries.size() >= static_cast<size_t>(node->buckets * load_factor_)) {
      node->buckets *= 4;
    }
    node->entries.push_back(suffix);
    node->present.insert(suffix);
  }

  static std::vector<std::string> StorageOrder(const Node& node) {
    std::vector<std::string> order = node.entries;
    // Entries of one bucket stay in append order, hence the stable sort. Growth needs no rehash in
    // the model, as the order is worked out afresh from the current mask. The prediction holds
    // only while the trie picks buckets by the same hash and mask.
    std::stable_sort(order.begin(), order.end(), [&](const std::string& a, const std::string& b) {
      const size_t mask = node.buckets - 1;
      return (std::hash<std::string_view>()(a) & mask) < (std::hash<std::string_view>()(b) & mask);
    });
    return order;
  }

  void Burst(Node* node) const {
    // Suffixes reach the children in storage order, not append order, and that decides their order
    // inside the new buckets. The copy must be taken before the entries are cleared.
    const std::vector<std::string> order = StorageOrder(*node);
    std::map<unsigned char, size_t> counts;
    for (const std::string& s : order) {
      if (!s.empty()) ++counts[static_cast<unsigned char>(s[0])];
    }
    node->trie = true;
    node->entries.clear();
    node->present.clear();
    for (const std::string& s : order) {
      // An empty suffix is a key that ends at this node; it has no first byte to choose a child
      // by.
      if (s.empty()) {
        node->end = true;
        continue;
      }
      std::unique_ptr<Node>& child = node->children[static_cast<unsigned char>(s[0])];
      if (!child) {
        // The child gets room for its share and 16 more: at load factor 8, 100 suffixes give 116 /
        // 8 = 14.5, rounded up to 15 and then to 16 buckets.
        child = NewHash(static_cast<size_t>(std::ceil(
            static_cast<float>(counts[static_cast<unsigned char>(s[0])] + 16) / load_factor_)));
      }
      Append(child.get(), s.substr(1));
    }
  }

  static void Walk(const Node& node, const std::string& path, std::vector<std::string>* out) {
    if (!node.trie) {
      for (const std::string& s : StorageOrder(node)) out->push_back(path + s);
      return;
    }
    // A key comes before its extensions, and the map yields the children in unsigned byte order.
    if (node.end) out->push_back(path);
    for (const auto& [byte, child] : node.children) {
      Walk(*child, path + static_cast<char>(byte), out);
    }
  }

  float load_factor_;
  size_t burst_threshold_;
  std::unique_ptr<Node> root_;
};

// Keys over a small alphabet with 0x00, 0x80 and 0xFF; most share the prefix "ab" so that
// bursts happen at depths 0, 1 and 2; a few are 0, 1 and 65534 bytes long.
std::string RandomKey(std::mt19937& rng) {
  static const char kAlphabet[] = {'a', 'b', 'c', '\0', '\x7f', '\x80', '\xff', 'z'};
  // Values 0, 1 and 2 pick the unusual lengths, 3 to 899 start with "ab", and the rest are short
  // random bytes alone.
  const unsigned pick = rng() % 1000;
  if (pick == 0) return "";
  if (pick == 1) return std::string(1, kAlphabet[rng() % sizeof kAlphabet]);
  if (pick == 2) return std::string(65534, kAlphabet[rng() % sizeof kAlphabet]);
  std::string key = pick < 900 ? "ab" : "";
  const size_t length = 1 + rng() % 7;
  for (size_t i = 0; i < length; ++i) key.push_back(kAlphabet[rng() % sizeof kAlphabet]);
  return key;
}

Texts RandomTexts(std::mt19937& rng) {
  Texts texts(rng() % 3);
  for (std::string& text : texts) {
    text = "v" + std::to_string(rng() % 100);
    if (rng() % 8 == 0) text += std::string(1, '\0') + "cut";
  }
  return texts;
}

Texts Cut(Texts texts) {
  // c_str() ends the copy at the first zero byte, which gives the text as the trie returns it.
  for (std::string& text : texts) text = text.c_str();
  return texts;
}

TEST(HtrieDifferential, RandomOperationsAgreeWithMapAndOrderModel) {
  std::mt19937 rng(20240611);
  string_map trie;
  std::map<std::string, Texts> expected;
  // These figures must match the defaults of the trie, or the two orders would part.
  OrderModel model(8.0f, 16384);

  auto check = [&](size_t step) {
    SCOPED_TRACE("step " + std::to_string(step));
    ASSERT_EQ(trie.size(), expected.size());
    // The order is compared with the model first; sorting then lines the keys up with the map.
    std::vector<std::string> keys = Keys(trie);
    ASSERT_EQ(keys, model.Order());
    std::sort(keys.begin(), keys.end());
    ASSERT_TRUE(std::equal(keys.begin(), keys.end(), expected.begin(), expected.end(),
                           [](const std::string& k, const auto& e) { return k == e.first; }));
    for (const auto& [key, texts] : expected) {
      auto it = trie.find(key);
      ASSERT_NE(it, trie.end());
      ASSERT_EQ(ReadList(it.value()), texts);
    }
  };

  const size_t kSteps = 60000;
  for (size_t step = 1; step <= kSteps; ++step) {
    const std::string key = RandomKey(rng);
    const Texts texts = RandomTexts(rng);
    switch (rng() % 4) {
      case 0:
      case 1: {  // insert
        value_list list = MakeList(texts);
        // std::move only offers the list here; when the key is present the trie must leave it with
        // the caller.
        const bool inserted = trie.insert(key, std::move(list)).second;
        ASSERT_EQ(inserted, expected.count(key) == 0);
        if (inserted) expected[key] = Cut(texts);
        if (!inserted) {
          EXPECT_EQ(list.size(), texts.size()) << "caller keeps its list";
        }
        // The model is told of duplicates as well, since inserting a present key can burst a full
        // node.
        model.Insert(key);
        break;
      }
      case 2: {  // access, assigning a new list
        // For a present key the model takes access as leaving the shape alone, so it hears only of
        // new keys.
        if (expected.count(key) == 0) model.Insert(key);
        trie.access(key) = MakeList(texts);
        expected[key] = Cut(texts);
        break;
      }
      default: {  // find
        const auto it = trie.find(key);
        ASSERT_EQ(it != trie.end(), expected.count(key) == 1);
        if (it != trie.end()) {
          ASSERT_EQ(ReadList(it.value()), expected[key]);
        }
      }
    }
    // A full check walks the whole trie, so it runs every 20000 steps; in between, each step
    // verifies just its own key.
    if (step % 20000 == 0) check(step);
  }
  check(kSteps);
  // Bursts happened at depths 0, 1 and 2 (below "ab").
  const auto* a = AsTrie<string_map>(AsTrie<string_map>(trie.root())->child('a'));
  ASSERT_NE(a, nullptr);
  EXPECT_NE(AsTrie<string_map>(a->child('b')), nullptr);
}

// At load factor 32 buckets hold dozens of entries; keys of one length leave only the hash
// tag and the bytes to tell them apart, so equal tags and equal lengths meet often.
TEST(HtrieDifferential, CrowdedBucketsOfEqualLengthKeysAgreeWithMapAndOrderModel) {
  std::mt19937 rng(32);
  string_map trie(32.0f);
  std::map<std::string, Texts> expected;
  OrderModel model(32.0f, 16384);
  // Five bytes out of four values and a number below 40 make 1024 * 40 = 40960 possible keys,
  // close to the number of steps, so inserts meet duplicates and probes both hit and miss.
  auto random_key = [&] {
    std::string key(5, 'a');
    for (char& c : key) c = "ab\0\xff"[rng() % 4];
    return "x" + key + std::to_string(rng() % 40);
  };
  for (size_t step = 0; step < 40000; ++step) {
    const std::string key = random_key();
    const Texts texts = {key};
    const bool inserted = trie.insert(key, MakeList(texts)).second;
    ASSERT_EQ(inserted, expected.emplace(key, Cut(texts)).second);
    model.Insert(key);
    const std::string probe = random_key();
    ASSERT_EQ(trie.find(probe) != trie.end(), expected.count(probe) == 1);
  }
  ASSERT_EQ(trie.size(), expected.size());
  ASSERT_EQ(Keys(trie), model.Order());
  for (const auto& [key, texts] : expected) {
    const auto it = trie.find(key);
    ASSERT_NE(it, trie.end());
    ASSERT_EQ(ReadList(it.value()), texts);
  }
  // Stored keys all end in a number, so these two are mere prefixes and must not be found.
  EXPECT_EQ(trie.find("x"), trie.end());
  EXPECT_EQ(trie.find(std::string("xaaaaa", 6)), trie.end());
}

TEST(HtrieFigures, BucketCountsGrowByFourUntilTheBurst) {
  struct Case {
    float load_factor;
    std::vector<size_t> counts;
  };
  // A table grows when it holds buckets times load factor keys: at 8 that is 256, 1024 and 4096,
  // at 32 it is 1024 and 4096. Both 2048 * 8 and 512 * 32 equal the burst threshold of 16384, so
  // the series end there.
  for (const Case& c : {Case{8.0f, {32, 128, 512, 2048}}, Case{32.0f, {32, 128, 512}}}) {
    SCOPED_TRACE(c.load_factor);
    string_set trie(c.load_factor);
    std::vector<size_t> seen;
    for (size_t i = 0; i < 16384; ++i) {
      trie.insert(Numbered("k", i));
      const auto* root = AsHash<string_set>(trie.root());
      ASSERT_NE(root, nullptr);
      if (seen.empty() || seen.back() != root->bucket_count()) seen.push_back(root->bucket_count());
    }
    EXPECT_EQ(seen, c.counts);
  }
}

TEST(HtrieFigures, RootBurstsOnTheInsertionAfterThreshold) {
  for (const bool present : {true, false}) {
    SCOPED_TRACE(present ? "key already present" : "new key");
    string_set trie;
    for (size_t i = 0; i < 100; ++i) trie.insert(Numbered("a", i));
    // 100 and 16284 keys make 16384, which fills the root without bursting it.
    for (size_t i = 0; i < 16284; ++i) trie.insert(Numbered("b", i));
    ASSERT_NE(AsHash<string_set>(trie.root()), nullptr);
    ASSERT_EQ(trie.size(), 16384u);

    const auto result = trie.insert(present ? "a7" : "c");
    EXPECT_EQ(result.second, !present);
    EXPECT_EQ(trie.size(), present ? 16384u : 16385u);
    const auto* root = AsTrie<string_set>(trie.root());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(AsHash<string_set>(root->child('a'))->bucket_count(), 16u);
    // (16284 + 16) / 8 = 2037.5, which rounds up to 2048.
    EXPECT_EQ(AsHash<string_set>(root->child('b'))->bucket_count(), 2048u);
    EXPECT_EQ(AsHash<string_set>(root->child('a'))->size(), 100u);
    for (size_t i = 0; i < 16284; ++i) ASSERT_NE(trie.find(Numbered("b", i)), trie.end());
    EXPECT_NE(trie.find("a99"), trie.end());
  }
}

TEST(HtrieFigures, BurstChildReceivingEverythingGets4096Buckets) {
  string_set trie;
  for (size_t i = 0; i < 16384; ++i) trie.insert(Numbered("c", i));
  trie.insert("d");
  const auto* root = AsTrie<string_set>(trie.root());
  ASSERT_NE(root, nullptr);
  const auto* child = AsHash<string_set>(root->child('c'));
  ASSERT_NE(child, nullptr);
  // (16384 + 16) / 8 = 2050, just over 2048, so the next power of two is taken.
  EXPECT_EQ(child->bucket_count(), 4096u);
  EXPECT_EQ(child->size(), 16384u);
  // The next key reaching the full child bursts it in turn.
  trie.insert("c-");
  // The child is fetched again through the root, because `child` pointed to the hash node that the
  // burst replaced.
  EXPECT_NE(AsTrie<string_set>(root->child('c')), nullptr);
  EXPECT_EQ(trie.size(), 16386u);
  EXPECT_NE(trie.find("c16383"), trie.end());
}

TEST(HtrieEdges, EmptyKeyKeepsItsValueAcrossTheRootBurst) {
  string_map trie;
  trie.access("") = MakeList({"empty"});
  EXPECT_EQ(ReadList(trie.find("").value()), Texts{"empty"});
  // The empty key takes one place, so 16383 of these fill the root and the last one bursts it.
  for (size_t i = 1; i <= 16384; ++i) trie.insert(Numbered("k", i), MakeList({"x"}));
  ASSERT_NE(AsTrie<string_map>(trie.root()), nullptr);
  const auto* root = AsTrie<string_map>(trie.root());
  EXPECT_TRUE(root->has_end_of_key());
  const auto it = trie.find("");
  ASSERT_NE(it, trie.end());
  EXPECT_EQ(ReadList(it.value()), Texts{"empty"});
  EXPECT_EQ(trie.begin().key(), "");
  EXPECT_FALSE(trie.insert("", MakeList({"other"})).second);
  EXPECT_EQ(ReadList(trie.access("")), Texts{"empty"});
}

// With a burst threshold of 1 every hash node holds one key, so the iteration order is the
// pure trie order: a key before its extensions, bytes compared unsigned.
TEST(HtrieEdges, TrieOrderPutsEndOfKeyFirstThenBytesUnsigned) {
  std::mt19937 rng(7);
  static const char kBytes[] = {'\0', '\x01', 'a', '\x7f', '\x80', '\xfe', '\xff'};
  string_set trie(8.0f, 1);
  std::set<std::string> sorted;
  for (int i = 0; i < 400; ++i) {
    std::string key;
    for (size_t n = rng() % 5; n > 0; --n) key.push_back(kBytes[rng() % sizeof kBytes]);
    EXPECT_EQ(trie.insert(key).second, sorted.insert(key).second);
  }
  // std::set compares strings by unsigned bytes with a prefix first, which is the order expected
  // of the trie.
  EXPECT_EQ(Keys(trie), std::vector<std::string>(sorted.begin(), sorted.end()));
  for (const std::string& key : sorted) EXPECT_NE(trie.find(key), trie.end());
  // Keys above have at most four bytes, so this one of six was never stored.
  EXPECT_EQ(trie.find(std::string("\x80\x80\x80\x80\x80\x80", 6)), trie.end());
}

TEST(HtrieEdges, DuplicateInsertKeepsTheStoredListAndNulCutsValues) {
  string_map trie;
  // A zero byte counts in a key but ends a value: the key keeps its three bytes, while "ab\0cd"
  // comes back as "ab".
  const std::string key("k\0y", 3);
  ASSERT_TRUE(trie.insert(key, MakeList({std::string("ab\0cd", 5)})).second);
  value_list second = MakeList({"B"});
  const auto result = trie.insert(key, std::move(second));
  EXPECT_FALSE(result.second);
  EXPECT_EQ(ReadList(result.first.value()), Texts{"ab"});
  EXPECT_EQ(ReadList(second), Texts{"B"});
  EXPECT_EQ(trie.size(), 1u);
  EXPECT_EQ(trie.find("k"), trie.end());
  EXPECT_EQ(trie.begin().key(), key);
}

TEST(HtrieBadInput, KeyLengthLimits) {
  struct Case {
    size_t length;
    bool stored;
  };
  // 65534 is the longest key accepted. 70000 reduced to 16 bits would be 4464, an acceptable
  // length, so the limit has to be tested on the full size.
  for (const Case& c : {Case{65534, true}, Case{65535, false}, Case{70000, false}}) {
    SCOPED_TRACE(c.length);
    const std::string key(c.length, '\xff');
    std::vector<std::function<void(string_set&, string_map&)>> operations = {
        [&](string_set& s, string_map&) { s.insert(key); },
        [&](string_set&, string_map& m) { m.insert(key, MakeList({"v"})); },
        [&](string_set&, string_map& m) { m.access(key); },
    };
    for (const auto& operation : operations) {
      // New containers for each operation, so the null roots below show that a refused key leaves
      // no node behind.
      string_set set;
      string_map map;
      if (c.stored) {
        operation(set, map);
        EXPECT_EQ(set.size() + map.size(), 1u);
        EXPECT_TRUE(set.find(key) != set.end() || map.find(key) != map.end());
        continue;
      }
      try {
        operation(set, map);
        ADD_FAILURE() << "no exception";
      } catch (const std::length_error& e) {
        EXPECT_STREQ(e.what(), "Key is too long.");
      }
      EXPECT_EQ(set.root(), nullptr);
      EXPECT_EQ(map.root(), nullptr);
      EXPECT_EQ(set.find(key), set.end());
      EXPECT_EQ(map.find(key), map.end());
    }
  }
  // A long key is simply not found in a filled trie, in the hash root and below a trie node.
  string_set trie(8.0f, 1);
  trie.insert(std::string(65534, 'a'));
  EXPECT_EQ(trie.find(std::string(70000, 'a')), trie.end());
  // The lookup above met a hash root. This insertion bursts it, so the lookup below passes the
  // root and reaches the child for 'a' with 69999 bytes left.
  trie.insert("b");
  trie.insert("b");
  ASSERT_NE(AsTrie<string_set>(trie.root()), nullptr);
  EXPECT_EQ(trie.find(std::string(70000, 'a')), trie.end());
  EXPECT_NE(trie.find(std::string(65534, 'a')), trie.end());
}

TEST(HtrieBadInput, HashNodeRefusesThe65536thKey) {
  auto fill = [](auto& trie, auto insert) {
    for (size_t i = 0; i < 65535; ++i) insert(trie, Numbered("", i));
    try {
      insert(trie, "x");
      ADD_FAILURE() << "no exception";
    } catch (const std::length_error& e) {
      EXPECT_STREQ(e.what(), "Can't insert value, too much values in the map.");
    }
    EXPECT_EQ(trie.size(), 65535u);
    EXPECT_EQ(trie.find("x"), trie.end());
    EXPECT_NE(trie.find("65534"), trie.end());
  };
  // A threshold above 65535 keeps the root from bursting first, so the limit of the hash node
  // itself is reached.
  string_set set(8.0f, 100000);
  fill(set, [](string_set& t, const std::string& k) { t.insert(k); });
  string_map map(8.0f, 100000);
  fill(map, [](string_map& t, const std::string& k) { t.insert(k, MakeList({k})); });
  EXPECT_EQ(ReadList(map.find("123").value()), Texts{"123"});
}

// Has the signature pthread_create asks for and takes ownership of the trie.
void* DestroyTrie(void* trie) {
  delete static_cast<string_set*>(trie);
  return nullptr;
}

TEST(HtrieBadInput, DeepTrieIsDestroyedWithoutRecursion) {
  // With threshold 1 the second insertion of a long key bursts once per byte.
  const size_t kDepth = 20000;
  auto* trie = new string_set(8.0f, 1);
  const std::string key(kDepth, 'q');
  trie->insert(key);
  trie->insert(key);
  // Branches off after ten bytes; 'r' sorts after 'q', so the long key is still iterated first.
  trie->insert(key.substr(0, 10) + "r");
  EXPECT_EQ(trie->size(), 2u);
  EXPECT_EQ(Keys(*trie), (std::vector<std::string>{key, key.substr(0, 10) + "r"}));

  // A stack far too small for one frame per level.
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  // 256 KiB over 20000 levels leaves about 13 bytes for each, too little for a stack frame.
  ASSERT_EQ(pthread_attr_setstacksize(&attr, 256 * 1024), 0);
  pthread_t thread;
  // The new thread deletes the trie, so it must not be used here after this call.
  ASSERT_EQ(pthread_create(&thread, &attr, &DestroyTrie, trie), 0);
  ASSERT_EQ(pthread_join(thread, nullptr), 0);
  pthread_attr_destroy(&attr);
}

}  // namespace
