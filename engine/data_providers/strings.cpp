/*
 * Guards trie lookups with a length bound that Add raises and Find tests first; Update adds no
 * key, so it leaves the bound alone.
 */
#include "engine/data_providers/strings.h"

#include <algorithm>

namespace phishing {
namespace data_providers {

void Strings::Add(const Item& item) {
  m_tries.Add(item.value, item);
  // A throw from the tries leaves the bound unchanged.
  m_longest = std::max(m_longest, item.value.size());
}

void Strings::Update(const Item& item) { m_tries.Update(item.value, item); }

bool Strings::Find(std::string_view text, uint32_t, std::list<Item>& out) const {
  if (text.size() > m_longest || !m_tries.Contains(text)) return false;
  out.push_back(m_tries.MakeItem(text));
  return true;
}

}  // namespace data_providers
}  // namespace phishing
