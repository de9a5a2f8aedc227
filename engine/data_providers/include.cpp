#include "engine/data_providers/include.h"

namespace phishing {
namespace data_providers {

void Include::Add(const Item& item) {
  m_tries.Add(item.value, item);
  // A new string changes the index; Add never runs alongside a lookup.
  m_indexBuilt.store(false, std::memory_order_release);
  m_index.reset();
}

void Include::Update(const Item& item) { m_tries.Update(item.value, item); }

const Include::Index& Include::GetIndex() const {
  if (!m_indexBuilt.load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> lock(m_indexMutex);
    if (!m_indexBuilt.load(std::memory_order_relaxed)) {
      std::vector<std::string> strings;
      for (auto it = m_tries.Keys().begin(); it != m_tries.Keys().end(); ++it) {
        strings.push_back(it.key());
      }
      m_index = std::make_unique<const Index>(std::move(strings));
      m_indexBuilt.store(true, std::memory_order_release);
    }
  }
  return *m_index;
}

bool Include::Find(std::string_view text, uint32_t firstMatchOnly, std::list<Item>& out) const {
  if (m_tries.Keys().empty()) return false;
  const Index& index = GetIndex();
  const std::vector<uint32_t> found = index.automaton.FindAll(text);
  if (found.empty()) return false;
  std::list<Item> items;
  for (const uint32_t i : found) {
    items.push_back(m_tries.MakeItem(index.strings[i]));
    if (firstMatchOnly == 1) break;
  }
  out.splice(out.end(), items);
  return true;
}

}  // namespace data_providers
}  // namespace phishing
