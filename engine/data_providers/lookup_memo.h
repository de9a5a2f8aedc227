// phishing::LookupMemo: what the scans of one page check found, by provider and text, so that a
// provider asked again for the same text within the check (the substring match and custom
// features that read the same page text from the same provider) answers without scanning it
// again. A text is known by its address, its size and a seeded hash of its bytes, and only
// texts of at least kMinBytes are kept: short texts cost little to scan. The engine session
// empties the memo when a check starts. Belongs to one session's resources: one thread at a
// time.
#ifndef ENGINE_DATA_PROVIDERS_LOOKUP_MEMO_H_
#define ENGINE_DATA_PROVIDERS_LOOKUP_MEMO_H_

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace phishing {

class LookupMemo {
 public:
  static constexpr size_t kMinBytes = 1024;

  // What `owner` stored for `text` during this check, or null.
  const std::vector<uint32_t>* Find(const void* owner, std::string_view text) const;
  // Keeps `found` for (`owner`, `text`) when the text is long enough to be kept, and answers
  // the kept copy (valid until the next Store or Clear), or null.
  const std::vector<uint32_t>* Store(const void* owner, std::string_view text,
                                     std::vector<uint32_t> found);

  // The same with the text's hash given, HashOf(text), so that a Find and the Store after it
  // hash the text once.
  static uint64_t HashOf(std::string_view text);
  const std::vector<uint32_t>* Find(const void* owner, std::string_view text, uint64_t hash) const;
  const std::vector<uint32_t>* Store(const void* owner, std::string_view text, uint64_t hash,
                                     std::vector<uint32_t> found);
  void Clear() { m_entries.clear(); }

 private:
  // Where a text was found: its owner, address and size. Texts kept under one place differ in
  // their bytes' hash (a buffer written again between two lookups).
  struct Place {
    const void* owner;
    const char* data;
    size_t size;
    bool operator==(const Place& other) const {
      return owner == other.owner && data == other.data && size == other.size;
    }
  };
  struct PlaceHash {
    size_t operator()(const Place& place) const;
  };
  struct Kept {
    uint64_t hash;
    std::vector<uint32_t> found;
  };

  std::unordered_map<Place, std::vector<Kept>, PlaceHash> m_entries;
};

}  // namespace phishing

#endif  // ENGINE_DATA_PROVIDERS_LOOKUP_MEMO_H_
