#include "utils/public_suffix.h"

#include <list>

#include "engine/data_providers/data_provider.h"

namespace utils {

PublicSuffixRule GetPublicSuffixRule(const DataProviderPtr& provider, std::string_view name) {
  std::list<phishing::IDataProvider::Item> items;
  if (!provider->Find(name, 1, items) || items.empty()) return PublicSuffixRule::None;
  const phishing::ExtraFieldList& fields = items.front().extraFields;
  auto field = fields.find(phishing::ExtraFieldID::organizations);
  if (field == fields.end() || field->second.empty()) return PublicSuffixRule::None;
  const std::string& marker = field->second.front();
  if (marker == "PSL") return PublicSuffixRule::Normal;
  if (marker == "PSL*") return PublicSuffixRule::Wildcard;
  if (marker == "PSL!") return PublicSuffixRule::Exception;
  return PublicSuffixRule::None;
}

std::string_view StripFirstLabel(std::string_view name) {
  size_t dot = name.find('.');
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
}

std::string_view GetRegistrableDomain(const DataProviderPtr& provider, std::string_view host) {
  if (host.empty() || host.front() == '.') return {};
  std::string_view previous;
  std::string_view beforePrevious;
  for (std::string_view candidate = host; !candidate.empty(); candidate = StripFirstLabel(candidate)) {
    switch (GetPublicSuffixRule(provider, candidate)) {
      case PublicSuffixRule::Normal:
        return previous;
      case PublicSuffixRule::Exception:
        return candidate;
      case PublicSuffixRule::Wildcard:
        return beforePrevious;
      case PublicSuffixRule::None:
        beforePrevious = previous;
        previous = candidate;
        break;
    }
  }
  return beforePrevious;
}

std::string_view StripPublicSuffix(const DataProviderPtr& provider, std::string_view host) {
  size_t suffixLength = host.size();
  bool stopped = false;
  for (std::string_view candidate = host; !candidate.empty() && !stopped;
       candidate = StripFirstLabel(candidate)) {
    switch (GetPublicSuffixRule(provider, candidate)) {
      case PublicSuffixRule::None:
        suffixLength = candidate.size();
        break;
      case PublicSuffixRule::Normal:
        suffixLength = candidate.size();
        stopped = true;
        break;
      case PublicSuffixRule::Exception:
        suffixLength = StripFirstLabel(candidate).size();
        stopped = true;
        break;
      case PublicSuffixRule::Wildcard:
        stopped = true;
        break;
    }
  }
  return host.substr(0, host.size() - suffixLength);
}

bool IsPublicSuffix(const DataProviderPtr& provider, std::string_view host) {
  if (!host.empty() && host.front() == '.') host.remove_prefix(1);
  switch (GetPublicSuffixRule(provider, host)) {
    case PublicSuffixRule::Normal:
    case PublicSuffixRule::Wildcard:
      return true;
    case PublicSuffixRule::Exception:
      return false;
    case PublicSuffixRule::None:
      break;
  }
  std::string_view parent = StripFirstLabel(host);
  return parent.empty() || GetPublicSuffixRule(provider, parent) == PublicSuffixRule::Wildcard;
}

}  // namespace utils
