#include "engine/data_providers/include.h"

#include <algorithm>
#include <tuple>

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
  // A new string changes the index, and the shared automaton no longer holds this provider's
  // strings; Add never runs alongside a lookup.
  m_index.Reset();
  m_combined.reset();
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

void Include::Combine(const std::vector<Include*>& includes) {
  std::vector<Include*> members;
  size_t total = 0;
  for (Include* include : includes) {
    include->m_combined.reset();
    if (include->m_tries.Keys().empty()) continue;
    members.push_back(include);
    total += include->GetIndex().strings.ends.size();
  }
  // The shared automaton repeats the members' own, which short texts still scan. A provider
  // with more strings than all the others together stays out, so the repeat costs less than
  // the automata it repeats; one provider alone gains nothing from a second automaton.
  const auto largest = std::max_element(members.begin(), members.end(), [](auto* x, auto* y) {
    return x->GetIndex().strings.ends.size() < y->GetIndex().strings.ends.size();
  });
  if (largest != members.end() && 2 * (*largest)->GetIndex().strings.ends.size() > total) {
    members.erase(largest);
  }
  if (members.size() < 2) return;
  std::vector<std::vector<std::string_view>> strings;
  for (Include* include : members) strings.push_back(include->GetIndex().strings.Views());
  auto combined = std::make_shared<const CombinedSubstrings>(strings);
  for (uint32_t member = 0; member < members.size(); ++member) {
    members[member]->m_combined = combined;
    members[member]->m_member = member;
  }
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
  // A short text is not kept; a long one is hashed once for the memo's Find and Store.
  if (text.size() < LookupMemo::kMinBytes) memo = nullptr;
  const uint64_t hash = memo != nullptr ? LookupMemo::HashOf(text) : 0;
  std::vector<uint32_t> scanned;
  const uint32_t* begin = nullptr;
  const uint32_t* end = nullptr;
  if (memo != nullptr && m_combined != nullptr) {
    const std::vector<uint32_t>* all = memo->Find(m_combined.get(), text, hash);
    if (all == nullptr) all = memo->Store(m_combined.get(), text, hash, m_combined->FindAll(text));
    std::tie(begin, end) = m_combined->Of(*all, m_member);
  } else {
    const std::vector<uint32_t>* found = memo != nullptr ? memo->Find(this, text, hash) : nullptr;
    if (found == nullptr) {
      scanned = index.automaton.FindAll(text);
      found = memo != nullptr ? memo->Store(this, text, hash, std::move(scanned)) : &scanned;
    }
    begin = found->data();
    end = begin + found->size();
  }
  if (begin == end) return false;
  std::list<Item> items;
  for (const uint32_t* i = begin; i != end; ++i) {
    items.push_back(m_tries.MakeItem(index.strings.At(*i)));
    if (firstMatchOnly == 1) break;
  }
  out.splice(out.end(), items);
  return true;
}

}  // namespace data_providers
}  // namespace phishing
