#include "web_analysis/node_records.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "engine/sha256.h"
#include "utils/hex.h"
#include "utils/lines.h"
#include "utils/message_builder.h"
#include "web_analysis/classification/node_keys.h"

namespace web_analysis {

using classification::AttributeInfo;
using classification::AttributeMap;
using GumboQuery::CNode;

namespace {

constexpr size_t kHexDigestSize = std::tuple_size<HexDigest>::value;

// Appends "level:kind:tag:", the head of every node record, to `record`: the node's key and
// a colon.
void AppendRecordHead(const CNode& node, std::string& record) {
  classification::AppendNodeKey(node, record);
  record += ':';
}

// Attributes whose names begin with this have no record (as in classification::AttributeMap).
constexpr std::string_view kLeftOutPrefix = "wfd-";

// Throws std::runtime_error "Incorrect node: <position>" for a kind other than element, text and
// CDATA, the kinds that have records.
void CheckListed(const CNode& node, size_t position) {
  const GumboNode* raw = node.RawNode();
  // The kind read straight from the node, once Type() has refused what it refuses.
  if (raw == nullptr || raw->type > GUMBO_NODE_TEMPLATE) node.Type();
  const GumboNodeType type = raw->type;
  if (type == GUMBO_NODE_ELEMENT || type == GUMBO_NODE_TEXT || type == GUMBO_NODE_CDATA) return;
  MessageBuilder message;
  message.Append("Incorrect node: ").AppendNumber(static_cast<uint64_t>(position));
  throw std::runtime_error(message.Text());
}

}  // namespace

HexDigest Sha256HexDigest(Sha256& context) {
  const Sha256::DigestBytes digest = context.Final();
  HexDigest hex;
  utils::ToHexInto(digest.data(), digest.size(), hex.data());
  return hex;
}

HexDigest Sha256HexDigest(const void* bytes, size_t length) {
  const Sha256::DigestBytes digest = Sha256::Digest(bytes, length);
  HexDigest hex;
  utils::ToHexInto(digest.data(), digest.size(), hex.data());
  return hex;
}

std::string Sha256Hex(const void* bytes, size_t length) {
  const HexDigest hex = Sha256HexDigest(bytes, length);
  return std::string(View(hex));
}

// Digest texts of many messages at once (Sha256::DigestMany): the messages are appended to
// one buffer, then digested together.
class DigestBatch {
 public:
  void Clear() {
    m_bytes.clear();
    m_ends.clear();
  }
  // Starts a message; append its bytes with Bytes() until the next Start or Digest.
  size_t Start() {
    if (m_ends.capacity() == 0) Reserve();
    m_ends.push_back(m_bytes.size());
    return m_ends.size() - 1;
  }
  std::string& Bytes() { return m_bytes; }

  // The bytes a cleared batch keeps room for at most.
  static constexpr size_t kMaxIdleBytes = 64 * 1024;

  // Clears, and gives back buffers grown beyond what a typical batch needs.
  void Trim() {
    Clear();
    if (m_bytes.capacity() > kMaxIdleBytes) std::string().swap(m_bytes);
    if (m_ends.capacity() > kMaxIdleBytes / sizeof(size_t)) {
      std::vector<size_t>().swap(m_ends);
      std::vector<std::string_view>().swap(m_views);
      std::vector<Sha256::DigestBytes>().swap(m_digests);
      std::vector<HexDigest>().swap(m_hex);
    }
  }

  // The digest text of every message, in the order they were started.
  const std::vector<HexDigest>& Digest() {
    const size_t count = m_ends.size();
    m_views.resize(count);
    for (size_t i = 0; i < count; ++i) {
      const size_t end = i + 1 < count ? m_ends[i + 1] : m_bytes.size();
      m_views[i] = std::string_view(m_bytes.data() + m_ends[i], end - m_ends[i]);
    }
    m_digests.resize(count);
    Sha256::DigestMany(m_views.data(), count, m_digests.data());
    m_hex.resize(count);
    for (size_t i = 0; i < count; ++i) {
      utils::ToHexInto(m_digests[i].data(), m_digests[i].size(), m_hex[i].data());
    }
    return m_hex;
  }

 private:
  // Room for the messages of a typical batch, so that its buffers seldom grow.
  void Reserve() {
    constexpr size_t kMessages = 64;
    m_bytes.reserve(kMessages * 128);
    m_ends.reserve(kMessages);
    m_views.reserve(kMessages);
    m_digests.reserve(kMessages);
    m_hex.reserve(kMessages);
  }

  std::string m_bytes;
  std::vector<size_t> m_ends;  // each message's start, until Digest
  std::vector<std::string_view> m_views;
  std::vector<Sha256::DigestBytes> m_digests;
  std::vector<HexDigest> m_hex;
};

// A key of at most eight bytes as a number, built in registers (a copy to memory read back as
// one word would wait on the stores).
uint64_t ShortWord(const char* bytes, size_t size) {
  uint32_t low;
  uint32_t high;
  if (size >= 4) {  // two reads that overlap
    std::memcpy(&low, bytes, sizeof low);
    std::memcpy(&high, bytes + size - 4, sizeof high);
    return uint64_t{high} << 32 | low;
  }
  uint64_t word = 0;
  for (size_t i = 0; i < size; ++i) word = word << 8 | static_cast<uint8_t>(bytes[i]);
  return word;
}

// A hash of a key of KeptDigests: eight bytes a step, two steps side by side.
uint32_t KeyHash(std::string_view key) {
  constexpr uint64_t kMultiply = 0x9E3779B97F4A7C15ULL;
  const char* bytes = key.data();
  size_t size = key.size();
  uint64_t a = size * kMultiply;
  uint64_t b = ~size;
  auto word = [](const char* at) {
    uint64_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
  };
  for (; size > 16; size -= 16, bytes += 16) {
    a = (a ^ word(bytes)) * kMultiply;
    b = (b ^ word(bytes + 8)) * 0xC2B2AE3D27D4EB4FULL;
    a ^= a >> 29;
    b ^= b >> 31;
  }
  // The last one to sixteen bytes: a word, and the last eight, which may overlap it.
  uint64_t last;
  if (size > 8) {
    a = (a ^ word(bytes)) * kMultiply;
    a ^= a >> 29;
    last = word(bytes + size - 8);
  } else {
    last = ShortWord(bytes, size);
  }
  uint64_t hash = (a ^ (b * 0xFF51AFD7ED558CCDULL) ^ last) * kMultiply;
  hash ^= hash >> 32;
  return static_cast<uint32_t>(hash);
}

// Digest texts kept by the bytes that make them: each key is given an id the first time it is
// met, whose digest its caller then sets. Holds at most kMaxKept keys of kMaxKeyBytes bytes in
// all, so a page of distinct nodes keeps a bounded table; keys met after that get none, as do
// keys more than kMaxProbes slots from their own (a page made to collide costs a few probes a
// node).
class KeptDigests {
 public:
  static constexpr uint32_t kNone = UINT32_MAX;

  // The id of `key`; kNone when the table is full. `met` tells whether the key was met before.
  uint32_t Find(std::string_view key, bool& met) {
    met = false;
    if (m_slots.empty()) {
      m_slots.assign(kFirstSlots, Slot{0, 0, 0, kNone});
      m_digests.reserve(kFirstSlots / 2);  // what the first slots hold
      m_keyBytes.reserve(kFirstSlots * 32);
    }
    const uint32_t hash = KeyHash(key);
    const size_t mask = m_slots.size() - 1;
    size_t at = hash & mask;
    for (size_t probes = 0;; ++probes, at = (at + 1) & mask) {
      // Keys made to collide get no id beyond a few probes: their cost stays bounded.
      if (probes == kMaxProbes) return kNone;
      const Slot& slot = m_slots[at];
      if (slot.id == kNone) break;
      if (slot.hash == hash && slot.keySize == key.size() &&
          std::memcmp(m_keyBytes.data() + slot.keyStart, key.data(), key.size()) == 0) {
        met = true;
        return slot.id;
      }
    }
    if (m_digests.size() == kMaxKept || m_keyBytes.size() + key.size() > kMaxKeyBytes) {
      return kNone;
    }
    const uint32_t id = static_cast<uint32_t>(m_digests.size());
    m_slots[at] = {hash, static_cast<uint32_t>(m_keyBytes.size()),
                   static_cast<uint32_t>(key.size()), id};
    m_keyBytes += key;
    m_digests.emplace_back();
    if (2 * m_digests.size() > m_slots.size()) Grow();
    return id;
  }

  HexDigest& operator[](uint32_t id) { return m_digests[id]; }

  // Forgets every key. Keeps the memory of a table that stayed small, so that the next list
  // starts without allocating; a grown table is given back.
  void Clear() {
    if (m_slots.size() > kFirstSlots) {
      std::vector<Slot>().swap(m_slots);
      std::vector<HexDigest>().swap(m_digests);
      std::string().swap(m_keyBytes);
      return;
    }
    if (!m_slots.empty()) m_slots.assign(kFirstSlots, Slot{0, 0, 0, kNone});
    m_digests.clear();
    m_keyBytes.clear();
  }

 private:
  struct Slot {
    uint32_t hash;
    uint32_t keyStart;  // in m_keyBytes
    uint32_t keySize;
    uint32_t id;  // kNone for a free slot
  };

  static constexpr size_t kFirstSlots = 256;
  static constexpr size_t kMaxKept = 16384;
  static constexpr size_t kMaxKeyBytes = 1 << 20;
  static constexpr size_t kMaxProbes = 16;

  // Doubles the slots. A key that lands beyond kMaxProbes is dropped: it is digested again
  // when met again.
  void Grow() {
    std::vector<Slot> old(m_slots.size() * 2, Slot{0, 0, 0, kNone});
    old.swap(m_slots);
    const size_t mask = m_slots.size() - 1;
    for (const Slot& slot : old) {
      if (slot.id == kNone) continue;
      size_t at = slot.hash & mask;
      for (size_t probes = 0; probes < kMaxProbes; ++probes, at = (at + 1) & mask) {
        if (m_slots[at].id == kNone) {
          m_slots[at] = slot;
          break;
        }
      }
    }
  }

  std::vector<Slot> m_slots;
  std::vector<HexDigest> m_digests;  // by id
  std::string m_keyBytes;
};

// A key of KeptDigests of at most kMaxSize bytes, written in place.
class ShortKey {
 public:
  static constexpr size_t kMaxSize = 256;

  void Clear() { m_size = 0; }
  std::string_view View() const { return std::string_view(m_bytes, m_size); }

  // Appends `size` bytes; false, appending nothing, when the key would grow beyond kMaxSize.
  bool Append(const void* bytes, size_t size) {
    if (size > kMaxSize - m_size) return false;
    std::memcpy(m_bytes + m_size, bytes, size);
    m_size += size;
    return true;
  }
  template <typename Value>
  bool AppendValue(Value value) {
    return Append(&value, sizeof value);
  }
  // Appends a parser text (NUL-terminated, so without a NUL of its own) and a NUL, so that the
  // texts of a key keep apart.
  bool AppendText(std::string_view text) {
    if (text.size() >= kMaxSize - m_size) return false;
    std::memcpy(m_bytes + m_size, text.data(), text.size());
    m_size += text.size();
    m_bytes[m_size++] = '\0';
    return true;
  }

 private:
  char m_bytes[kMaxSize];
  size_t m_size = 0;
};

// The record digests of nodes, given in batches, each digest step of a batch (texts and
// attribute values, attribute records, attribute lists, node records, and the digests of those
// digest texts) done for all its nodes at once, so that independent messages share the SHA-256
// units. Keeps, for as long as it lives, the digests of the attribute names and attribute
// records met (pages repeat most of their attributes). Produces the digests of the public
// functions below.
class NodeRecordWriter {
 public:
  // A node's record digest, and the digest of that digest text that a list digest
  // concatenates.
  struct Digests {
    HexDigest record;
    HexDigest entry;
  };

  // Nodes a batch holds at most.
  static constexpr size_t kBatch = 64;

  // Forgets the kept digests, and gives back the buffers a large page grew.
  void Clear() {
    m_kept.Clear();
    for (DigestBatch* batch : {&m_values, &m_attributeRecords, &m_lists, &m_records, &m_entries}) {
      batch->Trim();
    }
    if (m_normalized.capacity() > DigestBatch::kMaxIdleBytes) std::string().swap(m_normalized);
  }

  // The digests of *nodes[0, count) (count at most kBatch, each node passed by CheckListed)
  // into out[0, count).
  void Write(const CNode* const* nodes, size_t count, Digests* out) {
    Prepare(nodes, count);
    DigestValues();
    DigestAttributeLists();
    DigestRecords(nodes, out);
  }

 private:
  struct Attribute {
    std::string_view name;  // into the document
    uint32_t kept;          // its record among the kept ones, or KeptDigests::kNone
    bool digest;            // its record is digested in this batch
    bool hasValue;
    size_t value;   // its message among the values, when digested and it has one
    size_t record;  // its message among the records, when digested
  };
  struct Node {
    bool element;
    size_t firstAttribute;  // its attributes in name order, in m_attributes
    size_t attributes;
    size_t inner;  // a text's message among the values; an element's among the lists
  };

  // Lists each node's texts and attributes and starts the messages of texts and values. Every
  // node is an element, a text or CDATA (CheckListed).
  void Prepare(const CNode* const* nodes, size_t count) {
    m_nodes.clear();
    m_attributes.clear();
    m_values.Clear();
    // The batch's nodes are far apart in memory: ask for all of them before reading any.
    for (size_t i = 0; i < count; ++i) __builtin_prefetch(nodes[i]->RawNode());
    for (size_t i = 0; i < count; ++i) {
      const CNode& node = *nodes[i];
      Node work{};
      if (node.RawNode()->type == GUMBO_NODE_ELEMENT) {
        work.element = true;
        work.firstAttribute = m_attributes.size();
        // The root's own attributes never count.
        if (node.RawNode()->v.element.tag != GUMBO_TAG_HTML) AddAttributes(node);
        work.attributes = m_attributes.size() - work.firstAttribute;
      } else {
        work.inner = AddNormalized(m_values, node.RawNode()->v.text.text);
      }
      m_nodes.push_back(work);
    }
  }

  // The element's attributes in name order, without the "wfd-" ones (classification::
  // AttributeMap). gumbo keeps the first attribute of a name and drops the others, so the
  // names are distinct, as the keys of an attribute map are. A record met before in this
  // batch or an earlier one is not digested again.
  void AddAttributes(const CNode& node) {
    const size_t first = m_attributes.size();
    const GumboVector& attributes = node.RawNode()->v.element.attributes;
    for (unsigned int i = 0; i < attributes.length; ++i) {
      const auto* attribute = static_cast<const GumboAttribute*>(attributes.data[i]);
      const std::string_view name(attribute->name);
      if (name.substr(0, kLeftOutPrefix.size()) == kLeftOutPrefix) continue;
      const std::string_view value(attribute->value);
      Attribute work{name, KeptDigests::kNone, true, node.AttributeHasValue(i), 0, 0};
      m_key.Clear();
      bool met = false;
      if (m_key.AppendValue(work.hasValue ? '1' : '0') && m_key.AppendText(name) &&
          m_key.AppendText(value)) {
        work.kept = m_kept.Find(m_key.View(), met);
      }
      work.digest = !met;
      if (work.digest && work.hasValue) work.value = AddNormalized(m_values, value);
      m_attributes.push_back(work);
    }
    std::sort(m_attributes.begin() + static_cast<std::ptrdiff_t>(first), m_attributes.end(),
              [](const Attribute& a, const Attribute& b) { return a.name < b.name; });
  }

  // Starts a message of N(text) in `batch`.
  size_t AddNormalized(DigestBatch& batch, std::string_view text) {
    const size_t message = batch.Start();
    if (IsOneTrimmedLine(text)) {
      batch.Bytes() += text;  // its own normalised form
      return message;
    }
    m_normalized.assign(text);
    utils::NormalizeLinesInPlace(m_normalized);
    batch.Bytes() += m_normalized;
    return message;
  }

  // True for a text without line feeds and without the blanks, tabs, vertical tabs and carriage
  // returns that line normalisation trims at its ends, which it leaves as it is.
  static bool IsOneTrimmedLine(std::string_view text) {
    auto trimmed = [](char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\r'; };
    return text.empty() || (!trimmed(text.front()) && !trimmed(text.back()) &&
                            std::memchr(text.data(), '\n', text.size()) == nullptr);
  }

  // H(N(value)) of the texts and values, then the record of each attribute not met before.
  void DigestValues() {
    const std::vector<HexDigest>& values = m_values.Digest();
    m_attributeRecords.Clear();
    for (Attribute& attribute : m_attributes) {
      if (!attribute.digest) continue;
      attribute.record = m_attributeRecords.Start();
      std::string& bytes = m_attributeRecords.Bytes();
      bytes += attribute.hasValue ? '1' : '0';
      bytes += View(NameDigest(attribute.name));
      bytes += View(attribute.hasValue ? values[attribute.value] : EmptyDigest());
    }
    m_texts.resize(m_nodes.size());
    for (size_t i = 0; i < m_nodes.size(); ++i) {
      if (!m_nodes[i].element) m_texts[i] = values[m_nodes[i].inner];
    }
  }

  // Each element's list of attribute records: the attributes digest of every element with
  // attributes.
  void DigestAttributeLists() {
    const std::vector<HexDigest>& records = m_attributeRecords.Digest();
    for (const Attribute& attribute : m_attributes) {
      if (attribute.digest && attribute.kept != KeptDigests::kNone) {
        m_kept[attribute.kept] = records[attribute.record];
      }
    }
    m_lists.Clear();
    for (Node& node : m_nodes) {
      if (!node.element || node.attributes == 0) continue;
      node.inner = m_lists.Start();
      for (size_t a = 0; a < node.attributes; ++a) {
        const Attribute& attribute = m_attributes[node.firstAttribute + a];
        m_lists.Bytes() += View(attribute.kept != KeptDigests::kNone ? m_kept[attribute.kept]
                                                                     : records[attribute.record]);
      }
    }
  }

  // Each node's record text, its digest and the digest of that digest text.
  void DigestRecords(const CNode* const* nodes, Digests* out) {
    const std::vector<HexDigest>& lists = m_lists.Digest();
    m_records.Clear();
    for (size_t i = 0; i < m_nodes.size(); ++i) {
      const Node& node = m_nodes[i];
      m_records.Start();
      AppendRecordHead(*nodes[i], m_records.Bytes());
      m_records.Bytes() += View(!node.element         ? m_texts[i]
                                : node.attributes > 0 ? lists[node.inner]
                                                      : EmptyDigest());
    }
    const std::vector<HexDigest>& records = m_records.Digest();
    m_entries.Clear();
    for (const HexDigest& record : records) {
      m_entries.Start();
      m_entries.Bytes() += View(record);
    }
    const std::vector<HexDigest>& entries = m_entries.Digest();
    for (size_t i = 0; i < m_nodes.size(); ++i) out[i] = {records[i], entries[i]};
  }

  // The digest of an attribute name, kept under a key that no attribute record has.
  HexDigest NameDigest(std::string_view name) {
    m_nameKey.assign(1, 'n');
    m_nameKey += name;
    bool met = false;
    const uint32_t kept = m_kept.Find(m_nameKey, met);
    if (met) return m_kept[kept];
    const HexDigest digest = Sha256HexDigest(name.data(), name.size());
    if (kept != KeptDigests::kNone) m_kept[kept] = digest;
    return digest;
  }

  // Computed once for the process: AddNodeRecord makes a writer for every node it is given.
  static const HexDigest& EmptyDigest() {
    static const HexDigest digest = Sha256HexDigest("", 0);
    return digest;
  }

  std::vector<Node> m_nodes;
  std::vector<Attribute> m_attributes;
  std::vector<HexDigest> m_texts;
  DigestBatch m_values;
  DigestBatch m_attributeRecords;
  DigestBatch m_lists;
  DigestBatch m_records;
  DigestBatch m_entries;
  std::string m_normalized;
  ShortKey m_key;
  std::string m_nameKey;
  KeptDigests m_kept;  // attribute records and names
};

// The running digest of a list's entry digests, with a text of its own digested beside it: the
// entries wait in a buffer, then go to the digest, a block each, side by side with as many
// blocks of the text as there are (one chain of blocks leaves the SHA units half idle).
class ListDigest {
 public:
  explicit ListDigest(std::string_view side) : m_side(side) {}

  void Add(const HexDigest& entry) {
    std::memcpy(m_entries + m_size, entry.data(), kHexDigestSize);
    m_size += kHexDigestSize;
    if (m_size == sizeof m_entries) Drain();
  }

  // The digest of the entries and that of the side text.
  void Finish(HexDigest& list, HexDigest& side) {
    Drain();
    m_sideDigest.Update(m_side);
    list = Sha256HexDigest(m_list);
    side = Sha256HexDigest(m_sideDigest);
  }

 private:
  static constexpr size_t kEntries = 64;

  void Drain() {
    const std::string_view side = m_side.substr(0, m_size);
    Sha256::UpdateSideBySide(m_list, std::string_view(m_entries, m_size), m_sideDigest, side);
    m_side.remove_prefix(side.size());
    m_size = 0;
  }

  Sha256 m_list;
  Sha256 m_sideDigest;
  std::string_view m_side;  // the side text not yet digested
  char m_entries[kEntries * kHexDigestSize];
  size_t m_size = 0;
};

// The entry digests of the nodes of one list, each distinct node written once: pages repeat
// most of their elements and many of their short texts at the same level. A node's key holds
// everything its record is made of (kind, level, tag, attributes with their values, text), so
// equal keys have equal digests. The nodes met first are written in batches; the digests of a
// list come out in order through Add and Finish. Nodes with keys of more than
// ShortKey::kMaxSize bytes, or met when the table is full, are written every time.
class NodeEntries {
 public:
  // Appends the entry digest of `node`, at `position` of its list, to `list`, now or at a
  // later Add or Finish; "Incorrect node: <position>" for a kind without records.
  void Add(const CNode& node, size_t position, ListDigest& list) {
    CheckListed(node, position);
    bool met = false;
    const uint32_t id = MakeKey(node) ? m_kept.Find(m_key.View(), met) : KeptDigests::kNone;
    if (!met) {
      m_batch.push_back(&node);
      m_batchIds.push_back(id);
      m_waiting.push_back(id);
    } else if (m_waiting.empty()) {
      list.Add(m_kept[id]);  // written, and nothing waits before it
      return;
    } else {
      m_waiting.push_back(id);  // met before: its digest is kept by the end of the batch
    }
    if (m_batch.size() == NodeRecordWriter::kBatch || m_waiting.size() >= kMaxWaiting) {
      Flush(list);
    }
  }

  // Appends the digests still waiting for their batch.
  void Finish(ListDigest& list) { Flush(list); }

  // Ready for another list: nothing waits, no node is kept.
  void Clear() {
    m_writer.Clear();
    m_batch.clear();
    m_batchIds.clear();
    m_waiting.clear();
    m_kept.Clear();
  }

 private:
  // Digests waiting behind a node of the batch at most, before the batch is written anyway.
  static constexpr size_t kMaxWaiting = 1024;

  // The key of `node` in m_key; false when it is longer than ShortKey::kMaxSize.
  bool MakeKey(const CNode& node) {
    const GumboNode* raw = node.RawNode();
    m_key.Clear();
    m_key.AppendValue(static_cast<char>(raw->type));
    m_key.AppendValue(node.UserValue());
    if (raw->type != GUMBO_NODE_ELEMENT) return m_key.AppendText(raw->v.text.text);
    m_key.AppendValue(static_cast<uint16_t>(raw->v.element.tag));
    const GumboVector& attributes = raw->v.element.attributes;
    for (unsigned int i = 0; i < attributes.length; ++i) {
      const auto* attribute = static_cast<const GumboAttribute*>(attributes.data[i]);
      if (!m_key.AppendValue(node.AttributeHasValue(i) ? '1' : '0') ||
          !m_key.AppendText(attribute->name) || !m_key.AppendText(attribute->value)) {
        return false;
      }
    }
    return true;
  }

  // Writes the batch, then appends every waiting digest in order.
  void Flush(ListDigest& list) {
    if (m_batch.empty()) return;  // then nothing waits either
    m_writer.Write(m_batch.data(), m_batch.size(), m_digests);
    size_t unkept = 0;  // the batch's unkept digests move to the front, in order
    for (size_t b = 0; b < m_batch.size(); ++b) {
      if (m_batchIds[b] != KeptDigests::kNone) {
        m_kept[m_batchIds[b]] = m_digests[b].entry;
      } else {
        m_digests[unkept++].entry = m_digests[b].entry;
      }
    }
    unkept = 0;
    for (const uint32_t id : m_waiting) {
      list.Add(id != KeptDigests::kNone ? m_kept[id] : m_digests[unkept++].entry);
    }
    m_batch.clear();
    m_batchIds.clear();
    m_waiting.clear();
  }

  NodeRecordWriter m_writer;
  NodeRecordWriter::Digests m_digests[NodeRecordWriter::kBatch];
  std::vector<const CNode*> m_batch;  // the nodes met first since the last batch
  std::vector<uint32_t> m_batchIds;   // their ids
  std::vector<uint32_t> m_waiting;    // the ids of the list's nodes from the batch's first on
  ShortKey m_key;
  KeptDigests m_kept;  // entry digests
};

// NodeEntries of finished lists, kept cleared for the next list of any thread: a page's list
// then starts without allocating its tables. Keeps a few at most.
class IdleEntries {
 public:
  // One NodeEntries for the lease's lifetime, given back cleared when it ends.
  class Lease {
   public:
    Lease() : m_entries(Pool().Take()) {}
    ~Lease() { Pool().Give(std::move(m_entries)); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    NodeEntries& Entries() { return *m_entries; }

   private:
    std::unique_ptr<NodeEntries> m_entries;
  };

 private:
  static constexpr size_t kMaxIdle = 8;

  IdleEntries() { m_idle.reserve(kMaxIdle); }  // Give never allocates

  static IdleEntries& Pool() {
    static IdleEntries pool;
    return pool;
  }

  std::unique_ptr<NodeEntries> Take() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (!m_idle.empty()) {
        std::unique_ptr<NodeEntries> entries = std::move(m_idle.back());
        m_idle.pop_back();
        return entries;
      }
    }
    return std::make_unique<NodeEntries>();
  }

  void Give(std::unique_ptr<NodeEntries> entries) {
    entries->Clear();
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_idle.size() < kMaxIdle) m_idle.push_back(std::move(entries));
  }

  std::mutex m_mutex;
  std::vector<std::unique_ptr<NodeEntries>> m_idle;
};

std::array<uint8_t, 32> HashStringsHex(const std::vector<std::string>& list) {
  Sha256 digests;
  for (const std::string& entry : list) {
    digests.Update(View(Sha256HexDigest(entry.data(), entry.size())));
  }
  return digests.Final();
}

std::string HashNodeRecord(const AttributeInfo& attribute) {
  std::string record;
  record.reserve(1 + 2 * kHexDigestSize);
  record += attribute.noValue ? '0' : '1';
  record += Sha256Hex(attribute.name);
  record += Sha256Hex(utils::NormalizeLinesCopy(attribute.value));
  return Sha256Hex(record);
}

std::string HashAttributes(const AttributeMap& attributes) {
  if (attributes.empty()) return Sha256EmptyHex();
  std::string records;
  records.reserve(kHexDigestSize * attributes.size());
  for (const auto& entry : attributes) records += HashNodeRecord(entry.second);
  return Sha256Hex(records);
}

std::string SerializeElementNode(const CNode& node, const AttributeMap& attributes) {
  std::string record;
  AppendRecordHead(node, record);
  return Sha256Hex(record + HashAttributes(attributes));
}

std::string SerializeNode(const CNode& node, const std::string& text) {
  std::string record;
  AppendRecordHead(node, record);
  return Sha256Hex(record + Sha256Hex(utils::NormalizeLinesCopy(text)));
}

void AddNodeRecord(size_t position, const CNode& node, std::vector<std::string>& records) {
  CheckListed(node, position);
  NodeRecordWriter writer;
  NodeRecordWriter::Digests digests;
  const CNode* nodes[] = {&node};
  writer.Write(nodes, 1, &digests);
  records.emplace_back(View(digests.record));
}

NodeListDigests HashNodesAndText(const std::vector<CNode>& nodes, std::string_view text) {
  IdleEntries::Lease lease;
  NodeEntries& entries = lease.Entries();
  ListDigest list(text);
  for (size_t i = 0; i < nodes.size(); ++i) entries.Add(nodes[i], i, list);
  entries.Finish(list);
  NodeListDigests digests;
  list.Finish(digests.nodes, digests.text);
  return digests;
}

std::string HashNodesHex(const std::vector<CNode>& nodes) {
  return std::string(View(HashNodesAndText(nodes, std::string_view()).nodes));
}

}  // namespace web_analysis
