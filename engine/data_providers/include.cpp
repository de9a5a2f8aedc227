#include "engine/data_providers/include.h"

#include "engine/data_providers/session_resources.h"

namespace phishing {
namespace data_providers {

std::string_view Include::Strings::At(uint32_t i) const {
  const size_t begin = i == 0 ? 0 : ends[i - 1];
  return std::string_view(joined).substr(begin, ends[i] - begin);
}

std::vector<std::string_view> Include::Strings::Views() const {
  std::vector<std::string_view> views;
  views.reserve(ends.size());
  for (uint32_t i = 0; i < ends.size(); ++i) views.push_back(At(i));
  return views;
}

void Include::Add(const Item& item) {
  m_tries.Add(item.value, item);
  // A new string changes the index; Add never runs alongside a lookup.
  m_index.Reset();
}

void Include::Update(const Item& item) { m_tries.Update(item.value, item); }

void Include::PrepareLookups() { GetIndex(); }

const Include::Index& Include::GetIndex() const {
  return m_index.Get([this] {
    Strings strings;
    std::string key;
    for (auto it = m_tries.Keys().begin(); it != m_tries.Keys().end(); ++it) {
      it.key(key);
      strings.joined += key;
      strings.ends.push_back(strings.joined.size());
    }
    strings.joined.shrink_to_fit();
    return std::make_unique<const Index>(std::move(strings));
  });
}

bool Include::Find(std::string_view text, uint32_t firstMatchOnly, std::list<Item>& out) const {
  return Answer(text, firstMatchOnly, nullptr, out);
}

bool Include::FindWithResources(std::string_view text, const ISessionResources* resources,
                                uint32_t firstMatchOnly, std::list<Item>& out) const {
  return Answer(text, firstMatchOnly, resources != nullptr ? resources->GetLookupMemo() : nullptr,
                out);
}

bool Include::Answer(std::string_view text, uint32_t firstMatchOnly, LookupMemo* memo,
                     std::list<Item>& out) const {
  if (m_tries.Keys().empty()) return false;
  const Index& index = GetIndex();
  const std::vector<uint32_t>* found = memo != nullptr ? memo->Find(this, text) : nullptr;
  std::vector<uint32_t> scanned;
  if (found == nullptr) {
    scanned = index.automaton.FindAll(text);
    if (memo != nullptr) memo->Store(this, text, scanned);
    found = &scanned;
  }
  if (found->empty()) return false;
  std::list<Item> items;
  for (const uint32_t i : *found) {
    items.push_back(m_tries.MakeItem(index.strings.At(i)));
    if (firstMatchOnly == 1) break;
  }
  out.splice(out.end(), items);
  return true;
}

}  // namespace data_providers
}  // namespace phishing
