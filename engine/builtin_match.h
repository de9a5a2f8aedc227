// phishing::Match: the builtin matches (ids and names) and the data provider each one reads.
// The names key the match results and name the builtin features of rules. Every function may be
// called from any thread; the texts are built once, on first use, and live for the process.
#ifndef ENGINE_BUILTIN_MATCH_H_
#define ENGINE_BUILTIN_MATCH_H_

#include <cstdint>
#include <string>
#include <vector>

namespace phishing {

struct Match {
  enum Value : uint32_t {
    matchNotSet = 0,
    matchTrustedDomain = 1,
    matchUntrustedDomain = 2,
    matchHasSubstringsNormalized = 3,
    matchNodeTemplate = 4,
    matchHtmlByHash = 5,
    matchHtmlNormalizedByHash = 6,
    matchTrustedUrl = 7,
    matchSkipTrustedDomain = 8,
  };

  Match() = delete;

  // The name of ids 1 to 8. Throws std::runtime_error for 0 and for values above 8.
  static const std::string& ToString(Value value);
  // Whether ToString gives `value` a name.
  static bool HasName(Value value) {
    return value != matchNotSet && value <= matchSkipTrustedDomain;
  }
  // The data provider of the match. Throws std::runtime_error for ids 0, 2 and 7 (they read no
  // provider) and for values above 8.
  static const std::string& GetDataProviderName(Value value);
  // Ids 1, 2, 3, 5, 6, 7, 8 in this order, and their names in the same order.
  static const std::vector<Value>& GetNamedMatches();
  static const std::vector<std::string>& GetNames();
  // The id among GetNamedMatches whose name equals the text exactly; matchNotSet otherwise.
  static Value FromString(const std::string& name);
};

}  // namespace phishing

#endif  // ENGINE_BUILTIN_MATCH_H_
