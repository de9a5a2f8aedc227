#include "engine/builtin_match.h"

#include <array>
#include <stdexcept>
#include <unordered_map>

#include "utils/message_builder.h"

namespace phishing {
namespace {

constexpr uint32_t kLastMatch = Match::matchSkipTrustedDomain;

// Indexed by id; an empty text marks an id without one.
using MatchTexts = std::array<std::string, kLastMatch + 1>;

const MatchTexts& Names() {
  static const MatchTexts names = {"",
                                   "matchTrustedDomain",
                                   "matchUntrustedDomain",
                                   "matchHasSubstringsNormalized",
                                   "matchNodeTemplate",
                                   "matchHtmlByHash",
                                   "matchHtmlNormalizedByHash",
                                   "matchTrustedUrl",
                                   "matchSkipTrustedDomain"};
  return names;
}

const MatchTexts& ProviderNames() {
  static const MatchTexts providers = {"",
                                       "trusted_domains",
                                       "",
                                       "substrings",
                                       "templates",
                                       "html_hashes",
                                       "html_hashes_normalized",
                                       "",
                                       "skip_trusted_domains"};
  return providers;
}

}  // namespace

const std::string& Match::ToString(Value value) {
  if (value == matchNotSet) throw std::runtime_error("Match has not builtin name: matchNotSet");
  if (value > kLastMatch) {
    throw std::runtime_error(
        MessageBuilder().Append("Unknown type: ").AppendNumber(uint32_t{value}).TakeText());
  }
  return Names()[value];
}

const std::string& Match::GetDataProviderName(Value value) {
  switch (value) {
    case matchNotSet:
      throw std::runtime_error("Match not set");
    case matchUntrustedDomain:
      throw std::runtime_error("Data provider does not exist for matchUntrustedDomain");
    case matchTrustedUrl:
      throw std::runtime_error("Data provider does not exist for matchTrustedUrl");
    default:
      break;
  }
  if (value > kLastMatch) {
    throw std::runtime_error("Unknown match type: " + std::to_string(uint32_t{value}));
  }
  return ProviderNames()[value];
}

const std::vector<Match::Value>& Match::GetNamedMatches() {
  static const std::vector<Value> ids = {matchTrustedDomain,           matchUntrustedDomain,
                                         matchHasSubstringsNormalized, matchHtmlByHash,
                                         matchHtmlNormalizedByHash,    matchTrustedUrl,
                                         matchSkipTrustedDomain};
  return ids;
}

const std::vector<std::string>& Match::GetNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> list;
    for (Value id : GetNamedMatches()) list.push_back(ToString(id));
    return list;
  }();
  return names;
}

Match::Value Match::FromString(const std::string& name) {
  static const std::unordered_map<std::string, Value> ids = [] {
    std::unordered_map<std::string, Value> table;
    for (Value id : GetNamedMatches()) table.emplace(ToString(id), id);
    return table;
  }();
  const auto found = ids.find(name);
  return found == ids.end() ? matchNotSet : found->second;
}

}  // namespace phishing
