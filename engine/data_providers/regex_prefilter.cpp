#include "engine/data_providers/regex_prefilter.h"

#include <algorithm>
#include <map>
#include <utility>

#include "utils/regex/regex.h"

namespace phishing {
namespace data_providers {

namespace {

// A branch is tried when its literals all occur; it keeps this many of its longest.
constexpr size_t kBranchLiterals = 3;

bool IsAsciiAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Bytes of the UTF-8 character that starts with `lead`.
size_t CharLength(char lead) {
  const auto byte = static_cast<uint8_t>(lead);
  if (byte >= 0xF0) return 4;
  if (byte >= 0xE0) return 3;
  if (byte >= 0xC0) return 2;
  return 1;
}

// Reads a pattern as PCRE2 does (UTF, not extended), following only the top level: literal
// characters, the atoms that end a run of them (classes, groups, escapes, anchors, the dot) and
// the quantifiers that make the last character optional. Groups are skipped whole. Anything it
// does not follow exactly gives up, which only costs the prefilter.
class LiteralReader {
 public:
  explicit LiteralReader(std::string_view pattern) : m_p(pattern) {}

  std::optional<Branches> Read() {
    while (m_at < m_p.size()) {
      if (!Step()) return std::nullopt;
    }
    if (!EndBranch()) return std::nullopt;
    return std::move(m_branches);
  }

 private:
  bool Step() {
    const char c = m_p[m_at];
    switch (c) {
      case '\\':
        return Escape();
      case '[':
        EndRun();
        return SkipClass(m_at, m_at);
      case '(':
        return Group();
      case ')':
        return false;
      case '|':
        ++m_at;
        return EndBranch();
      case '*':
      case '?':
        ++m_at;
        DropLastCharacter();
        return true;
      case '+':
        ++m_at;
        EndRun();
        return true;
      case '{':
        // A counted repeat, or a literal brace: either way the last character may be optional
        // and what follows up to the closing brace is taken for no literal.
        ++m_at;
        DropLastCharacter();
        while (m_at < m_p.size() &&
               ((m_p[m_at] >= '0' && m_p[m_at] <= '9') || m_p[m_at] == ',' || m_p[m_at] == ' ')) {
          ++m_at;
        }
        if (m_at < m_p.size() && m_p[m_at] == '}') ++m_at;
        return true;
      case '.':
      case '^':
      case '$':
        ++m_at;
        EndRun();
        return true;
      default:
        return Literal(m_at);
    }
  }

  // The character at `from` (one UTF-8 character) is matched as itself.
  bool Literal(size_t from) {
    const size_t length = CharLength(m_p[from]);
    if (from + length > m_p.size()) return false;
    const std::string_view character = m_p.substr(from, length);
    m_at = from + length;
    // Without case, k and s also match the Kelvin sign and the long s, and letters beyond
    // ASCII have case partners of their own: such characters end the run.
    const bool caseBound = m_caseless && (length > 1 || character == "k" || character == "K" ||
                                          character == "s" || character == "S");
    if (caseBound) {
      EndRun();
      return true;
    }
    m_lastStart = m_run.size();
    for (const char byte : character) {
      m_run.push_back(byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte + 32) : byte);
    }
    return true;
  }

  bool Escape() {
    if (m_at + 1 >= m_p.size()) return false;
    const char e = m_p[m_at + 1];
    if (!IsAsciiAlnum(e)) return Literal(m_at + 1);  // an escaped sign or non-ASCII character
    m_at += 2;
    EndRun();
    switch (e) {
      case 'x':  // \x{...} or up to two hex digits
        if (m_at < m_p.size() && m_p[m_at] == '{') return SkipPast('}');
        for (int digits = 0; digits < 2 && m_at < m_p.size() && IsHexDigit(m_p[m_at]); ++digits) {
          ++m_at;
        }
        return true;
      case 'p':  // \p{...} or a one-letter property
      case 'P':
        if (m_at < m_p.size() && m_p[m_at] == '{') return SkipPast('}');
        if (m_at >= m_p.size() || !IsAsciiAlnum(m_p[m_at])) return false;
        ++m_at;
        return true;
      default:
        // Single-letter escapes: character types, anchors, \n and the like. The others take
        // arguments or quote (\Q, \E, \c, \g, \k, \N, \o, digits) or are not PCRE2's.
        static constexpr std::string_view kSingle = "dDwWsShHvVRXCbBAzZGKnrtfea";
        return kSingle.find(e) != std::string_view::npos;
    }
  }

  bool SkipPast(char close) {
    const size_t found = m_p.find(close, m_at);
    if (found == std::string_view::npos) return false;
    m_at = found + 1;
    return true;
  }

  // A class from the '[' at `from`; `end` receives the position after its ']'.
  bool SkipClass(size_t from, size_t& end) const {
    size_t at = from + 1;
    if (at < m_p.size() && m_p[at] == '^') ++at;
    if (at < m_p.size() && m_p[at] == ']') ++at;  // a leading ']' is a member
    while (at < m_p.size()) {
      const char c = m_p[at];
      if (c == ']') {
        end = at + 1;
        return true;
      }
      if (c == '\\') {
        if (at + 1 >= m_p.size() || m_p[at + 1] == 'Q' || m_p[at + 1] == 'E' ||
            m_p[at + 1] == 'c') {
          return false;
        }
        at += 2;
      } else if (c == '[' && at + 1 < m_p.size() &&
                 (m_p[at + 1] == ':' || m_p[at + 1] == '.' || m_p[at + 1] == '=')) {
        // Only [:name:] is followed; [.x.] and [=x=] and odd forms give up.
        if (m_p[at + 1] != ':') return false;
        size_t name = at + 2;
        while (name < m_p.size() && ((m_p[name] >= 'a' && m_p[name] <= 'z') || m_p[name] == '^')) {
          ++name;
        }
        if (name + 1 >= m_p.size() || m_p[name] != ':' || m_p[name + 1] != ']') return false;
        at = name + 2;
      } else {
        ++at;
      }
    }
    return false;
  }

  // Option letters after "(?" at `from`: sets `end` to the ')' or ':' after them. False when
  // `from` starts no option setting; `usable` is false for options the reading cannot follow.
  bool OptionLetters(size_t from, size_t& end, bool& usable, bool& caseless) const {
    size_t at = from;
    bool negated = false;
    usable = true;
    caseless = false;
    while (at < m_p.size() && m_p[at] != ')' && m_p[at] != ':') {
      const char c = m_p[at];
      if (c == '-') {
        negated = true;
      } else if (c == 'i') {
        caseless = caseless || !negated;
      } else if (c != 'm' && c != 's' && c != 'n' && c != 'U' && c != 'J' && c != '^') {
        if (!IsAsciiAlnum(c)) return false;  // not an option setting: (?=, (?<, (?| ...
        usable = false;                      // x, xx and letters the reading does not know
      }
      ++at;
    }
    if (at >= m_p.size() || at == from) return false;
    end = at;
    return true;
  }

  bool Group() {
    if (m_at + 1 < m_p.size() && m_p[m_at + 1] == '*') return false;  // verbs
    // A comment matches nothing and lets a quantifier after it reach the character before.
    if (m_at + 2 < m_p.size() && m_p[m_at + 1] == '?' && m_p[m_at + 2] == '#') return false;
    if (m_at + 1 < m_p.size() && m_p[m_at + 1] == '?') {
      size_t end = 0;
      bool usable = true;
      bool caseless = false;
      if (OptionLetters(m_at + 2, end, usable, caseless)) {
        if (!usable) return false;
        m_caseless = m_caseless || caseless;
        if (m_p[end] == ')') {
          // A setting for the rest of the pattern matches nothing: the run goes on, and a
          // quantifier after it still finds the last character.
          m_at = end + 1;
          return true;
        }
      }
    }
    EndRun();
    return SkipGroup();
  }

  // Skips the group at m_at to after its ')'. Caseless options inside count for the rest of
  // the pattern, which can only widen the prefilter.
  bool SkipGroup() {
    size_t at = m_at + 1;
    int depth = 1;
    while (at < m_p.size()) {
      const char c = m_p[at];
      if (c == '\\') {
        if (at + 1 >= m_p.size() || m_p[at + 1] == 'Q' || m_p[at + 1] == 'c') return false;
        at += 2;
      } else if (c == '[') {
        if (!SkipClass(at, at)) return false;
      } else if (c == '(') {
        if (at + 1 < m_p.size() && m_p[at + 1] == '*') return false;
        if (at + 2 < m_p.size() && m_p[at + 1] == '?') {
          if (m_p[at + 2] == '#' || m_p[at + 2] == 'C') return false;  // comments, callouts
          size_t end = 0;
          bool usable = true;
          bool caseless = false;
          if (OptionLetters(at + 2, end, usable, caseless)) {
            if (!usable) return false;
            m_caseless = m_caseless || caseless;
          }
        }
        ++depth;
        ++at;
      } else if (c == ')') {
        ++at;
        if (--depth == 0) {
          m_at = at;
          return true;
        }
      } else {
        ++at;
      }
    }
    return false;
  }

  // A quantifier that allows zero takes the last character out of the run; the run ends.
  void DropLastCharacter() {
    if (m_lastStart != std::string::npos) m_run.resize(m_lastStart);
    EndRun();
  }

  void EndRun() {
    if (!m_run.empty()) m_runs.push_back(std::move(m_run));
    m_run.clear();
    m_lastStart = std::string::npos;
  }

  // The branch's distinct runs, longest first, at most kBranchLiterals of them; a run of one
  // character only when there is no longer one.
  bool EndBranch() {
    EndRun();
    if (m_runs.empty()) return false;
    std::sort(m_runs.begin(), m_runs.end(), [](const std::string& x, const std::string& y) {
      return x.size() != y.size() ? x.size() > y.size() : x < y;
    });
    m_runs.erase(std::unique(m_runs.begin(), m_runs.end()), m_runs.end());
    size_t keep = std::min(m_runs.size(), kBranchLiterals);
    while (keep > 1 && m_runs[keep - 1].size() == 1) --keep;
    m_runs.resize(keep);
    m_branches.push_back(std::move(m_runs));
    m_runs.clear();
    return true;
  }

  std::string_view m_p;
  size_t m_at = 0;
  bool m_caseless = false;
  std::string m_run;                       // the literal characters read since the last atom
  size_t m_lastStart = std::string::npos;  // where the run's last character starts, if any
  std::vector<std::string> m_runs;         // the branch's runs so far
  Branches m_branches;                     // the literals of each branch read
};

}  // namespace

std::optional<Branches> RequiredLiterals(std::string_view rulePattern) {
  const utils::regex::pcre2::RulePattern form = utils::regex::pcre2::ReduceRulePattern(rulePattern);
  return LiteralReader(form.pattern).Read();
}

struct RegexPrefilter::Tables {
  uint32_t patternCount = 0;
  std::vector<uint32_t> always;
  std::vector<uint32_t> branchPattern;
  std::vector<uint32_t> branchNeeds;
  std::vector<std::string> literals;
  std::vector<uint32_t> firstUser;
  std::vector<uint32_t> users;
};

RegexPrefilter::RegexPrefilter(const std::vector<std::string_view>& patterns)
    : RegexPrefilter(MakeTables(patterns)) {}

RegexPrefilter::RegexPrefilter(Tables tables)
    : m_patternCount(tables.patternCount),
      m_always(std::move(tables.always)),
      m_branchPattern(std::move(tables.branchPattern)),
      m_branchNeeds(std::move(tables.branchNeeds)),
      m_literals(tables.literals, SubstringAutomaton::Case::kAsciiFold),
      m_firstUser(std::move(tables.firstUser)),
      m_users(std::move(tables.users)) {}

RegexPrefilter::Tables RegexPrefilter::MakeTables(const std::vector<std::string_view>& patterns) {
  Tables tables;
  tables.patternCount = static_cast<uint32_t>(patterns.size());
  std::map<std::string, std::vector<uint32_t>> users;  // literal -> branches, ascending
  for (uint32_t position = 0; position < patterns.size(); ++position) {
    std::optional<Branches> branches = RequiredLiterals(patterns[position]);
    if (!branches) {
      tables.always.push_back(position);
      continue;
    }
    for (std::vector<std::string>& literals : *branches) {
      const auto branch = static_cast<uint32_t>(tables.branchPattern.size());
      tables.branchPattern.push_back(position);
      tables.branchNeeds.push_back(static_cast<uint32_t>(literals.size()));
      for (std::string& literal : literals) users[std::move(literal)].push_back(branch);
    }
  }
  tables.firstUser.push_back(0);
  for (auto& [literal, branches] : users) {
    tables.literals.push_back(literal);
    tables.users.insert(tables.users.end(), branches.begin(), branches.end());
    tables.firstUser.push_back(static_cast<uint32_t>(tables.users.size()));
  }
  return tables;
}

std::vector<uint32_t> RegexPrefilter::Candidates(std::string_view text) const {
  const std::vector<uint32_t> found = m_literals.FindAll(text);
  if (found.empty()) return m_always;
  // A branch's literals are distinct and each is found once: the branch is met when as many
  // of them were found as it needs. The candidates are marked in a set of positions, which
  // gives them in order.
  static_assert(kBranchLiterals <= UINT8_MAX, "a branch's count of found literals is a byte");
  std::vector<uint8_t> foundOf(m_branchNeeds.size(), 0);
  std::vector<uint64_t> chosen((m_patternCount + 63) / 64, 0);
  const auto choose = [&chosen](uint32_t position) {
    chosen[position / 64] |= uint64_t{1} << (position % 64);
  };
  for (const uint32_t position : m_always) choose(position);
  for (const uint32_t literal : found) {
    for (uint32_t user = m_firstUser[literal]; user < m_firstUser[literal + 1]; ++user) {
      const uint32_t branch = m_users[user];
      if (++foundOf[branch] == m_branchNeeds[branch]) choose(m_branchPattern[branch]);
    }
  }
  std::vector<uint32_t> candidates;
  for (size_t word = 0; word < chosen.size(); ++word) {
    for (uint64_t bits = chosen[word]; bits != 0; bits &= bits - 1) {
      candidates.push_back(static_cast<uint32_t>(word * 64 + __builtin_ctzll(bits)));
    }
  }
  return candidates;
}

}  // namespace data_providers
}  // namespace phishing
