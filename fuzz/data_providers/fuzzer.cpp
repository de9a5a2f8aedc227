// Random Add / Update / Find sequences on the exact-string and the domain provider, checked
// against a std::map model: the same answers, the same exceptions with the same texts. Each
// operation starts with one byte: bits 0-2 the kind, bit 3 the provider, bit 4 the silent
// flag. Values are a length byte and bytes (or, with the length's top bit, a stored value with
// bytes appended); extra fields a mask byte and one text per field. Long operations add values
// around 65534 bytes; scans look every stored value up. Long and scan operations are heavy: at
// most two per input. The burst operation looks a value up in a store of the same kind built
// once per process past the burst threshold (values sharing a prefix, then a few that sit on
// the burst's edges): building one costs more than a thousand ordinary inputs.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data_providers/domains.h"
#include "engine/data_providers/string_tries.h"
#include "engine/data_providers/strings.h"
#include "utils/message_builder.h"

namespace {

using phishing::ExtraFieldID;
using Item = phishing::IDataProvider::Item;
using Fields = std::map<ExtraFieldID, std::vector<std::string>>;

constexpr size_t kMaxKey = 65534;
constexpr int kMaxHeavy = 2;
constexpr size_t kBurstValues = phishing::data_providers::StringTries::kBurstThreshold + 1024;

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  bool More() const { return m_at < m_size; }
  uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
  std::string Bytes(size_t count) {
    count = std::min(count, m_size - m_at);
    std::string bytes(reinterpret_cast<const char*>(m_data + m_at), count);
    m_at += count;
    return bytes;
  }

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_at = 0;
};

struct Entry {
  bool silent = false;
  Fields fields;
};

// One provider and its model.
struct Subject {
  phishing::IDataProvider& provider;
  std::map<std::string, Entry> model;
  std::vector<std::string> stored;  // values in the order they were first added
};

std::string CutAtNul(const std::string& text) { return std::string(text.c_str()); }

std::string Caught(const std::exception& e) { return e.what(); }

void Add(Subject& s, const Item& item) {
  std::string error;
  try {
    s.provider.Add(item);
  } catch (const std::length_error& e) {
    error = Caught(e);
  }
  if (item.value.size() > kMaxKey) {
    Check(error == "Key is too long.");
    return;
  }
  Check(error.empty());
  auto [entry, inserted] = s.model.try_emplace(item.value);
  if (inserted) s.stored.push_back(item.value);
  entry->second.silent |= item.silent;
  for (const auto& [id, texts] : item.extraFields) entry->second.fields.try_emplace(id, texts);
}

void Update(Subject& s, const Item& item) {
  std::string error;
  try {
    s.provider.Update(item);
  } catch (const std::runtime_error& e) {
    error = Caught(e);
  }
  const auto entry = s.model.find(item.value);
  if (entry == s.model.end()) {
    Check(error ==
          MessageBuilder().Append("Cannot update: item is not exists: ").Append(item.value).Text());
    return;
  }
  Check(error.empty());
  entry->second.silent |= item.silent;
  for (const auto& [id, texts] : item.extraFields) entry->second.fields[id] = texts;
}

void Find(const Subject& s, const std::string& text, uint32_t firstMatchOnly) {
  std::list<Item> out(1);  // answers go after what the caller holds
  const bool found = s.provider.Find(text, firstMatchOnly, out);
  const auto entry = s.model.find(text);
  if (entry == s.model.end()) {
    Check(!found && out.size() == 1);
    return;
  }
  Check(found && out.size() == 2);
  const Item& item = out.back();
  Check(item.value == text && item.silent == entry->second.silent);
  Check(item.extraFields.size() == entry->second.fields.size());
  for (const auto& [id, texts] : entry->second.fields) {
    const auto answer = item.extraFields.find(id);
    Check(answer != item.extraFields.end() && answer->second.size() == texts.size());
    for (size_t i = 0; i < texts.size(); ++i) Check(answer->second[i] == CutAtNul(texts[i]));
  }
}

std::string ReadValue(Reader& in, const Subject& s) {
  const uint8_t length = in.Byte();
  if ((length & 0x80) != 0 && !s.stored.empty()) {
    return s.stored[in.Byte() % s.stored.size()] + in.Bytes(length & 0x7f);
  }
  return in.Bytes(length & 0x7f);
}

Item ReadItem(Reader& in, const Subject& s, bool silent) {
  Item item;
  item.value = ReadValue(in, s);
  item.silent = silent;
  const uint8_t mask = in.Byte();
  for (uint8_t id = 0; id < 5; ++id) {
    if ((mask & (1u << id)) == 0) continue;
    std::vector<std::string>& texts = item.extraFields[static_cast<ExtraFieldID>(id)];
    const uint8_t count = (mask >> 5) + 1;
    for (uint8_t i = 0; i < count; ++i) texts.push_back(in.Bytes(in.Byte() % 8));
  }
  return item;
}

Item BurstItem(std::string value, size_t i) {
  Item item;
  item.value = std::move(value);
  item.silent = i % 5 == 0;
  if (i % 3 == 0) item.extraFields[ExtraFieldID::organizations] = {std::to_string(i)};
  return item;
}

// A store of each kind that holds values sharing a prefix, enough of them to burst the node that
// holds them, and then values that end inside the prefix, equal it or run past it.
struct BurstStores {
  phishing::data_providers::Strings strings;
  phishing::data_providers::Domains domains;
  Subject subjects[2] = {{strings, {}, {}}, {domains, {}, {}}};

  BurstStores() {
    const std::string prefix = "bulk";
    for (Subject& s : subjects) {
      for (size_t i = 0; i < kBurstValues; ++i) Add(s, BurstItem(prefix + std::to_string(i), i));
      size_t i = 0;
      for (const std::string& edge : {std::string(), std::string("bul"), prefix, prefix + "1x",
                                      prefix + std::string(kMaxKey - prefix.size(), '9')}) {
        Add(s, BurstItem(edge, i++));
      }
    }
  }
};

// Values and texts around the longest key, and long texts ending in a stored value's bytes.
void Long(Reader& in, Subject& s) {
  const size_t length = kMaxKey - 4 + in.Byte() % 8;
  const char fill = static_cast<char>(in.Byte());
  Item item;
  item.value.assign(length, fill);
  Add(s, item);
  Find(s, item.value, 0);
  Update(s, item);
  if (!s.stored.empty()) {
    const std::string& value = s.stored[in.Byte() % s.stored.size()];
    Find(s, value + std::string(65536, fill), 0);
    Find(s, std::string(65536, fill) + value, 1);
  }
}

void Scan(const Subject& s, uint32_t firstMatchOnly) {
  for (const std::string& value : s.stored) Find(s, value, firstMatchOnly);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static BurstStores* const burst = new BurstStores;
  phishing::data_providers::Strings strings;
  phishing::data_providers::Domains domains;
  Subject subjects[] = {{strings, {}, {}}, {domains, {}, {}}};
  Reader in(data, size);
  int heavy = 0;  // long and scan operations per input
  while (in.More()) {
    const uint8_t op = in.Byte();
    Subject& s = subjects[(op >> 3) & 1];
    const bool silent = ((op >> 4) & 1) != 0;
    switch (op & 7) {
      case 0:
      case 1:
        Add(s, ReadItem(in, s, silent));
        break;
      case 2:
        Update(s, ReadItem(in, s, silent));
        break;
      case 3:
      case 4:
        Find(s, ReadValue(in, s), (op >> 5) & 1);
        break;
      case 5: {
        const Subject& big = burst->subjects[(op >> 3) & 1];
        Find(big, ReadValue(in, big), (op >> 5) & 1);
        break;
      }
      case 6:
        if (++heavy <= kMaxHeavy) Long(in, s);
        break;
      default:
        if (++heavy <= kMaxHeavy) Scan(s, 0);
        break;
    }
  }
  for (const Subject& s : subjects) Scan(s, 1);
  return 0;
}
