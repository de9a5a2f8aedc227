#include "engine/data_providers/strings.h"

namespace phishing {
namespace data_providers {

void Strings::Add(const Item& item) { m_tries.Add(item.value, item); }

void Strings::Update(const Item& item) { m_tries.Update(item.value, item); }

bool Strings::Find(std::string_view text, uint32_t, std::list<Item>& out) const {
  if (!m_tries.Contains(text)) return false;
  out.push_back(m_tries.MakeItem(text));
  return true;
}

}  // namespace data_providers
}  // namespace phishing
