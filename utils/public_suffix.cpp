#include "utils/public_suffix.h"

#include <list>

#include "engine/data_providers/data_provider.h"

namespace utils {

namespace {

// The walks below look at the last kMaxRuleLabels candidates only: a rule names at most a few
// labels (5 in the deepest rule of the public suffix list), so the answers are those of a walk
// over the whole host for every rule of up to 16 labels, and a host of many labels costs no
// more than one of 16.
constexpr size_t kMaxRuleLabels = 16;

// The candidate that `fromRight` further candidates follow (0: the last one, the host's last
// label), as the offset where it starts in `host`; `host` itself when it has exactly that many
// more, std::string_view::npos when it has fewer.
size_t CandidateFromRight(std::string_view host, size_t fromRight) {
  size_t found = 0;
  for (size_t i = host.size(); i-- > 0;) {
    if (host[i] == '.' && i + 1 < host.size() && found++ == fromRight) return i + 1;
  }
  return found == fromRight ? 0 : std::string_view::npos;
}

// The candidate `fromRight` candidates before the last one; empty when there is none.
std::string_view Candidate(std::string_view host, size_t fromRight) {
  size_t start = CandidateFromRight(host, fromRight);
  return start == std::string_view::npos ? std::string_view() : host.substr(start);
}

// The first candidate the walks look at: the host, or its last kMaxRuleLabels labels.
std::string_view FirstCandidate(std::string_view host) {
  std::string_view first = Candidate(host, kMaxRuleLabels - 1);
  return first.empty() ? host : first;
}

}  // namespace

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
  // The two candidates before the first one looked at, as a walk from the host would have them.
  std::string_view previous = Candidate(host, kMaxRuleLabels);
  std::string_view beforePrevious = Candidate(host, kMaxRuleLabels + 1);
  for (std::string_view candidate = FirstCandidate(host); !candidate.empty();
       candidate = StripFirstLabel(candidate)) {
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
  // The length of the candidate before the first one looked at, as a walk from the host has it.
  std::string_view first = FirstCandidate(host);
  std::string_view beforeFirst = Candidate(host, kMaxRuleLabels);
  size_t suffixLength = first.size() == host.size() ? host.size() : beforeFirst.size();
  bool stopped = false;
  for (std::string_view candidate = first; !candidate.empty() && !stopped;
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
