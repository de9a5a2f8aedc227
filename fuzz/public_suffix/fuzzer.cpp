// A small provider of suffix entries and a host of any bytes. The first byte holds the number of
// entries (low three bits); each entry is two bytes: the kind (marker and field) and the length
// of its name, taken from the end of the host as that many labels (kind bit 3) or bytes. The rest
// of the input is the host. Every answer is a view into the host and agrees with a walk over the
// host's labels written here. Entries have at most 8 labels, far below the 16 labels from the
// right end that a bounded walk of the library may start at, so both readings give these answers.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data_providers/data_provider.h"
#include "fuzz/check.h"
#include "utils/public_suffix.h"

namespace {

using fuzz::Require;

using phishing::ExtraFieldID;
using utils::PublicSuffixRule;

constexpr size_t kMaxEntryLabels = 8;

// Exact-match store of entries, as the domain providers answer for one name.
class Entries : public phishing::IDataProvider {
 public:
  void Put(std::string_view name, ExtraFieldID field, std::string_view marker) {
    Item item;
    item.value = std::string(name);
    if (!marker.empty()) item.extraFields[field].emplace_back(marker);
    item.extraFields[ExtraFieldID::phishkit].emplace_back("kit");
    m_items.insert_or_assign(std::string(name), item);
    m_rules.insert_or_assign(std::string(name), field == ExtraFieldID::organizations
                                                    ? RuleOfMarker(marker)
                                                    : PublicSuffixRule::None);
  }
  void Add(const Item& item) override { m_items.insert_or_assign(item.value, item); }
  void Update(const Item&) override {}
  bool Find(std::string_view text, uint32_t firstMatchOnly, std::list<Item>& out) const override {
    Require(firstMatchOnly == 1);
    auto it = m_items.find(text);
    if (it == m_items.end()) return false;
    out.push_back(it->second);
    return true;
  }

  // What the entry of exactly `name` means.
  PublicSuffixRule Rule(std::string_view name) const {
    auto it = m_rules.find(name);
    return it == m_rules.end() ? PublicSuffixRule::None : it->second;
  }
  const std::map<std::string, PublicSuffixRule, std::less<>>& Rules() const { return m_rules; }

 private:
  static PublicSuffixRule RuleOfMarker(std::string_view marker) {
    if (marker == "PSL") return PublicSuffixRule::Normal;
    if (marker == "PSL*") return PublicSuffixRule::Wildcard;
    if (marker == "PSL!") return PublicSuffixRule::Exception;
    return PublicSuffixRule::None;
  }

  std::map<std::string, Item, std::less<>> m_items;
  std::map<std::string, PublicSuffixRule, std::less<>> m_rules;
};

// The host cut into labels at every "."; Suffix(k) is the text of the last k labels.
class Labels {
 public:
  explicit Labels(std::string_view host) : m_host(host) {
    m_starts.push_back(0);
    for (size_t i = 0; i < host.size(); ++i) {
      if (host[i] == '.') m_starts.push_back(i + 1);
    }
  }
  size_t Count() const { return m_starts.size(); }
  std::string_view Suffix(size_t k) const {
    return k == 0 || k > Count() ? std::string_view() : m_host.substr(m_starts[Count() - k]);
  }
  // Label counts of the names the walks look at, longest first: every non-empty suffix.
  size_t Longest() const { return m_host.empty() ? 0 : Count(); }
  size_t Shortest() const { return Suffix(1).empty() ? 2 : 1; }

 private:
  std::string_view m_host;
  std::vector<size_t> m_starts;
};

std::string_view ReferenceRegistrableDomain(const Entries& entries, std::string_view host) {
  if (host.empty() || host.front() == '.') return {};
  const Labels labels(host);
  for (size_t k = labels.Longest(); k >= labels.Shortest(); --k) {
    switch (entries.Rule(labels.Suffix(k))) {
      case PublicSuffixRule::Normal:
        return labels.Suffix(k + 1);
      case PublicSuffixRule::Exception:
        return labels.Suffix(k);
      case PublicSuffixRule::Wildcard:
        return labels.Suffix(k + 2);
      case PublicSuffixRule::None:
        break;
    }
  }
  // No rule: the last label is the suffix.
  return labels.Suffix(labels.Shortest() + 1);
}

std::string_view ReferenceStripPublicSuffix(const Entries& entries, std::string_view host) {
  const Labels labels(host);
  std::string_view suffix = host;
  for (size_t k = labels.Longest(); k >= labels.Shortest(); --k) {
    const PublicSuffixRule rule = entries.Rule(labels.Suffix(k));
    if (rule == PublicSuffixRule::Wildcard) break;  // the name one label longer
    suffix = rule == PublicSuffixRule::Exception ? labels.Suffix(k - 1) : labels.Suffix(k);
    if (rule != PublicSuffixRule::None) break;
  }
  return host.substr(0, host.size() - suffix.size());
}

bool ReferenceIsPublicSuffix(const Entries& entries, std::string_view host) {
  if (!host.empty() && host.front() == '.') host.remove_prefix(1);
  switch (entries.Rule(host)) {
    case PublicSuffixRule::Normal:
    case PublicSuffixRule::Wildcard:
      return true;
    case PublicSuffixRule::Exception:
      return false;
    case PublicSuffixRule::None:
      break;
  }
  const Labels labels(host);
  const std::string_view parent = labels.Suffix(labels.Count() - 1);
  return parent.empty() || entries.Rule(parent) == PublicSuffixRule::Wildcard;
}

bool IsSuffixView(std::string_view part, std::string_view host) {
  return part.empty() ||
         (part.data() >= host.data() && part.data() + part.size() == host.data() + host.size());
}

bool IsPrefixView(std::string_view part, std::string_view host) {
  return part.empty() || (part.data() == host.data() && part.size() <= host.size());
}

std::shared_ptr<Entries> ReadEntries(const uint8_t* data, size_t count, std::string_view host) {
  static constexpr std::string_view kMarkers[] = {"PSL", "PSL*", "PSL!", "PSLX", "psl", ""};
  auto entries = std::make_shared<Entries>();
  const Labels labels(host);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t kind = data[2 * i];
    const uint8_t length = data[2 * i + 1];
    const std::string_view marker = kMarkers[(kind & 7) % std::size(kMarkers)];
    const ExtraFieldID field =
        (kind & 0x10) != 0 ? ExtraFieldID::phishkit : ExtraFieldID::organizations;
    const std::string_view name = (kind & 8) != 0
                                      ? labels.Suffix(1 + length % kMaxEntryLabels)
                                      : host.substr(host.size() - length % (host.size() + 1));
    if (Labels(name).Count() > kMaxEntryLabels) continue;
    entries->Put(name, field, marker);
  }
  return entries;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t count = data[0] & 7;
  if (size < 1 + 2 * count) return 0;
  // The host is the input's own bytes, exactly: a read past them is caught.
  const std::string_view host(reinterpret_cast<const char*>(data) + 1 + 2 * count,
                              size - 1 - 2 * count);
  const std::shared_ptr<Entries> entries = ReadEntries(data + 1, count, host);
  const utils::DataProviderPtr provider = entries;

  for (const auto& [name, rule] : entries->Rules()) {
    Require(utils::GetPublicSuffixRule(provider, name) == rule);
  }
  Require(utils::GetPublicSuffixRule(provider, host) == entries->Rule(host));

  const size_t dot = host.find('.');
  const std::string_view rest = utils::StripFirstLabel(host);
  Require(rest == (dot == std::string_view::npos ? std::string_view() : host.substr(dot + 1)));
  Require(IsSuffixView(rest, host));

  const std::string_view registrable = utils::GetRegistrableDomain(provider, host);
  Require(IsSuffixView(registrable, host));
  Require(registrable == ReferenceRegistrableDomain(*entries, host));

  const std::string_view stripped = utils::StripPublicSuffix(provider, host);
  Require(IsPrefixView(stripped, host));
  Require(stripped == ReferenceStripPublicSuffix(*entries, host));

  Require(utils::IsPublicSuffix(provider, host) == ReferenceIsPublicSuffix(*entries, host));
  return 0;
}
