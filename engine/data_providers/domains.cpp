/*
 * Stores host names back to front in the tries and reverses each looked-up text the same way, so
 * both sides meet as whole reversed keys.
 */
#include "engine/data_providers/domains.h"

#include <algorithm>
#include <string>
#include <utility>

namespace phishing {
namespace data_providers {
namespace {

std::string Reversed(std::string_view name) { return std::string(name.rbegin(), name.rend()); }

}  // namespace

Domains::Domains() : m_tries(kMaxLoadFactor) {}

void Domains::Add(const Item& item) { m_tries.Add(Reversed(item.value), item); }

void Domains::Update(const Item& item) { m_tries.Update(Reversed(item.value), item); }

bool Domains::Find(std::string_view text, uint32_t, std::list<Item>& out) const {
  // Host names are short: reverse them on the stack.
  char buffer[256];
  std::string heap;
  std::string_view reversed;
  // A text of exactly 256 bytes still fits the buffer; for a longer one the view points into heap,
  // which therefore lives outside this branch.
  if (text.size() <= sizeof buffer) {
    std::reverse_copy(text.begin(), text.end(), buffer);
    reversed = std::string_view(buffer, text.size());
  } else {
    heap = Reversed(text);
    reversed = heap;
  }
  if (!m_tries.Contains(reversed)) return false;
  Item item = m_tries.MakeItem(reversed);
  // The key searched was "moc.elpmaxe"; the answer carries "example.com".
  item.value.assign(text.data(), text.size());
  out.push_back(std::move(item));
  return true;
}

}  // namespace data_providers
}  // namespace phishing
