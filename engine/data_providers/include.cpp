/*
 * Finds the stored strings that occur in a text by scanning it with a substring automaton, whose
 * hits are string indexes, and turns each index back into an item through the tries. The numbering
 * comes from one walk over the keys in GetStrings, and both the automata and Answer rely on it.
 * Add, Combine and PrepareLookups come first; the const lookups after them build under LazyIndex's
 * lock whatever is still absent.
 */
#include "engine/data_providers/include.h"

#include <tuple>

#include "engine/data_providers/session_resources.h"

namespace phishing {
namespace data_providers {

std::string_view Include::Strings::At(uint32_t i) const {
  // The ends are running totals, so a string starts where the one before it stopped: for "ab" and
  // "cde", ends is {2, 5} and At(1) takes the 3 bytes from offset 2.
  const size_t begin = i == 0 ? 0 : ends[i - 1];
  return std::string_view(joined).substr(begin, ends[i] - begin);
}

// The views point into `joined`, so they hold only while this Strings object lives unchanged.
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
  m_strings.Reset();
  m_automaton.Reset();
  m_combined.reset();
}

void Include::Update(const Item& item) { m_tries.Update(item.value, item); }

void Include::PrepareLookups() {
  GetStrings();
  if (m_combined == nullptr) GetAutomaton();
}

const Include::Strings& Include::GetStrings() const {
  return m_strings.Get([this] {
    auto strings = std::make_unique<Strings>();
    std::string key;
    for (auto it = m_tries.Keys().begin(); it != m_tries.Keys().end(); ++it) {
      it.key(key);
      strings->joined += key;
      strings->ends.push_back(strings->joined.size());
    }
    strings->joined.shrink_to_fit();
    return std::unique_ptr<const Strings>(std::move(strings));
  });
}

const SubstringAutomaton& Include::GetAutomaton() const {
  return m_automaton.Get(
      [this] { return std::make_unique<const SubstringAutomaton>(GetStrings().Views()); });
}

void Include::Combine(const std::vector<Include*>& includes) {
  std::vector<Include*> members;
  for (Include* include : includes) {
    // An earlier share is dropped even for a provider that gets no new one, because it is empty or
    // the only one with strings.
    include->m_combined.reset();
    if (!include->m_tries.Keys().empty()) members.push_back(include);
  }
  // One provider alone gains nothing from a second automaton.
  if (members.size() < 2) return;
  std::vector<std::vector<std::string_view>> strings;
  for (Include* include : members) strings.push_back(include->GetStrings().Views());
  auto combined = std::make_shared<const CombinedSubstrings>(strings);
  // The member number is the position among the non-empty providers, the order in which their
  // strings were handed to CombinedSubstrings.
  for (uint32_t member = 0; member < members.size(); ++member) {
    members[member]->m_combined = combined;
    members[member]->m_member = member;
    // Answer prefers the shared automaton, so the provider's own would only hold memory.
    members[member]->m_automaton.Reset();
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
  const Strings& strings = GetStrings();
  // A short text is not kept; a long one is hashed once for the memo's Find and Store. What a
  // shared scan found is kept under the shared automaton, for every member to read its part.
  if (text.size() < LookupMemo::kMinBytes) memo = nullptr;
  const uint64_t hash = memo != nullptr ? LookupMemo::HashOf(text) : 0;
  const void* owner = m_combined != nullptr ? static_cast<const void*>(m_combined.get()) : this;
  const std::vector<uint32_t>* found = memo != nullptr ? memo->Find(owner, text, hash) : nullptr;
  std::vector<uint32_t> scanned;
  if (found == nullptr) {
    scanned = m_combined != nullptr ? m_combined->FindAll(text) : GetAutomaton().FindAll(text);
    // Store cannot answer null here, since a short text has already cleared `memo`. Without a
    // memo, `found` points at the local vector, which outlives its use below.
    found = memo != nullptr ? memo->Store(owner, text, hash, std::move(scanned)) : &scanned;
  }
  const uint32_t* begin = found->data();
  const uint32_t* end = begin + found->size();
  // A shared scan covers every member's strings, so the range is narrowed to this member's indexes
  // before they are used with its own `strings`.
  if (m_combined != nullptr) std::tie(begin, end) = m_combined->Of(*found, m_member);
  if (begin == end) return false;
  // Items are gathered aside, so `out` stays untouched if making one throws; the splice then
  // appends them without copying, after what `out` already held.
  std::list<Item> items;
  for (const uint32_t* i = begin; i != end; ++i) {
    items.push_back(m_tries.MakeItem(strings.At(*i)));
    if (firstMatchOnly == 1) break;
  }
  out.splice(out.end(), items);
  return true;
}

}  // namespace data_providers
}  // namespace phishing
