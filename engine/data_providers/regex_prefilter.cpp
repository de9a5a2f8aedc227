#include "engine/data_providers/regex_prefilter.h"

#include <algorithm>
#include <bitset>
#include <cstring>
#include <iterator>
#include <map>
#include <utility>

#include "utils/regex/regex.h"
#include "utils/utf.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

using ByteSet = std::bitset<256>;

// One top-level branch as the reading below sees it: its literals, and the bytes its first
// character may start with when they could be told.
struct BranchReading {
  std::vector<std::string> literals;
  std::optional<ByteSet> firstBytes;
};

void AddRange(ByteSet& bytes, uint8_t first, uint8_t last) {
  for (unsigned byte = first; byte <= last; ++byte) bytes.set(byte);
}

// Without case an ASCII letter matches its partner, and k and s also the Kelvin sign and the
// long s, which begin with these bytes.
void AddCasePartners(ByteSet& bytes) {
  for (unsigned lower = 'a'; lower <= 'z'; ++lower) {
    const unsigned upper = lower - 32;
    if (bytes[lower] || bytes[upper]) bytes.set(lower).set(upper);
  }
  if (bytes['k']) bytes.set(0xE2);
  if (bytes['s']) bytes.set(0xC5);
}

// The bytes of \d, \w or \s after `letter` (ASCII without UCP, which the reading gives up on;
// the bytes beyond ASCII are added all the same); false for another escape.
bool AddTypeBytes(char letter, ByteSet& bytes) {
  switch (letter) {
    case 'd':
      AddRange(bytes, '0', '9');
      break;
    case 'w':
      AddRange(bytes, '0', '9');
      AddRange(bytes, 'a', 'z');
      AddRange(bytes, 'A', 'Z');
      bytes.set('_');
      break;
    case 's':
      AddRange(bytes, '\t', '\r');
      bytes.set(' ');
      break;
    default:
      return false;
  }
  AddRange(bytes, 0x80, 0xFF);
  return true;
}

// The length of the run of ASCII bytes that [begin, end) begins with, read a block at a time.
size_t AsciiRun(const uint8_t* const begin, const uint8_t* const end) {
  const uint8_t* at = begin;
#if defined(__SSE2__)
  while (end - at >= 64) {
    const auto* block = reinterpret_cast<const __m128i*>(at);
    const __m128i any =
        _mm_or_si128(_mm_or_si128(_mm_loadu_si128(block), _mm_loadu_si128(block + 1)),
                     _mm_or_si128(_mm_loadu_si128(block + 2), _mm_loadu_si128(block + 3)));
    if (_mm_movemask_epi8(any) != 0) break;
    at += 64;
  }
#endif
  while (end - at >= 8) {
    uint64_t word;
    std::memcpy(&word, at, 8);
    if ((word & 0x8080808080808080u) != 0) break;
    at += 8;
  }
  while (at < end && *at < 0x80) ++at;
  return static_cast<size_t>(at - begin);
}

// The bytes at which a match of an anchored pattern may begin in `text`: its first, and the
// first after each byte that is not part of well-formed UTF-8, where PCRE2 (matching invalid
// UTF) starts a match afresh.
ByteSet FragmentFirstBytes(std::string_view text) {
  ByteSet bytes;
  const auto* at = reinterpret_cast<const uint8_t*>(text.data());
  const uint8_t* const end = at + text.size();
  if (at == end) return bytes;
  bytes.set(*at);
  while (at < end) {
    at += AsciiRun(at, end);
    if (at == end) break;
    size_t bad = 0;
    const size_t length = utils::WellFormedUtf8Length(
        std::string_view(reinterpret_cast<const char*>(at), static_cast<size_t>(end - at)), bad);
    if (length == 0) {
      ++at;
      if (at < end) bytes.set(*at);
    } else {
      at += length;
    }
  }
  return bytes;
}

// Reads a pattern as PCRE2 does (UTF, not extended), following only the top level: literal
// characters, the atoms that end a run of them (classes, groups, escapes, anchors, the dot) and
// the quantifiers that make the last character optional. Groups are skipped whole. Anything it
// does not follow exactly gives up, which only costs the prefilter. Beside the literals, it
// reads the bytes that a match of each branch may begin with (see ReadFirstBytes).
class LiteralReader {
 public:
  explicit LiteralReader(std::string_view pattern) : m_p(pattern) {}

  // Each branch's literals (empty when it has none) and first bytes; std::nullopt when the
  // reading gave up.
  std::optional<std::vector<BranchReading>> Read() {
    while (m_at < m_p.size()) {
      if (m_first == First::kOpen) ReadFirstBytes();
      if (!Step()) return std::nullopt;
    }
    EndBranch();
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
        EndBranch();
        return true;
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
  void EndBranch() {
    EndRun();
    std::sort(m_runs.begin(), m_runs.end(), [](const std::string& x, const std::string& y) {
      return x.size() != y.size() ? x.size() > y.size() : x < y;
    });
    m_runs.erase(std::unique(m_runs.begin(), m_runs.end()), m_runs.end());
    size_t keep = std::min(m_runs.size(), kBranchLiterals);
    while (keep > 1 && m_runs[keep - 1].size() == 1) --keep;
    m_runs.resize(keep);
    std::optional<ByteSet> firstBytes;
    if (m_first == First::kKnown) firstBytes = m_firstBytes;
    m_branches.push_back({std::move(m_runs), firstBytes});
    m_runs.clear();
    m_first = First::kOpen;
    m_firstBytes.reset();
  }

  // Called before each step while nothing the branch matches has been read: reads the bytes
  // its first atom may begin with. Only a literal character, \d, \w, \s or a class of ASCII
  // members and ranges, matched at least once, is read; anchors and option settings before it
  // match nothing and are passed over. Anything else leaves the bytes unknown.
  void ReadFirstBytes() {
    const char c = m_p[m_at];
    size_t end = 0;
    bool read = false;
    if (c == '^') return;
    if (c == '(') {
      size_t close = 0;
      bool usable = true;
      bool caseless = false;
      if (m_at + 1 < m_p.size() && m_p[m_at + 1] == '?' &&
          OptionLetters(m_at + 2, close, usable, caseless) && m_p[close] == ')') {
        return;
      }
    } else if (c == '\\' && m_at + 1 < m_p.size()) {
      const char e = m_p[m_at + 1];
      if (e == 'b' || e == 'B' || e == 'A' || e == 'G') return;
      if (!IsAsciiAlnum(e)) {
        read = CharacterBytes(m_at + 1, end);
      } else {
        read = AddTypeBytes(e, m_firstBytes);
        end = m_at + 2;
      }
    } else if (c == '[') {
      read = ClassBytes(end);
    } else if (std::string_view("|)*+?{.$").find(c) == std::string_view::npos) {
      read = CharacterBytes(m_at, end);
    }
    if (!read || MayRepeatZero(end)) {
      m_first = First::kUnknown;
      return;
    }
    if (m_caseless) AddCasePartners(m_firstBytes);
    m_first = First::kKnown;
  }

  // The first byte of the character at `from`; a character beyond ASCII is read only with case.
  bool CharacterBytes(size_t from, size_t& end) {
    const size_t length = CharLength(m_p[from]);
    if (from + length > m_p.size() || (length > 1 && m_caseless)) return false;
    m_firstBytes.set(static_cast<uint8_t>(m_p[from]));
    end = from + length;
    return true;
  }

  // The members of the class at m_at when all are ASCII characters, ranges of them or \d, \w,
  // \s (an escape that begins a range is not read); `end` receives the position after its ']'.
  bool ClassBytes(size_t& end) {
    size_t at = m_at + 1;
    if (at < m_p.size() && m_p[at] == '^') return false;
    for (bool first = true; at < m_p.size(); first = false) {
      const auto c = static_cast<uint8_t>(m_p[at]);
      if (c == ']' && !first) {
        end = at + 1;
        return true;
      }
      if (c == '\\') {
        if (at + 1 >= m_p.size()) return false;
        const auto e = static_cast<uint8_t>(m_p[at + 1]);
        if (IsAsciiAlnum(static_cast<char>(e))) {
          if (!AddTypeBytes(static_cast<char>(e), m_firstBytes)) return false;
        } else if (e >= 0x80) {
          return false;
        } else {
          m_firstBytes.set(e);
        }
        at += 2;
        // An escape may begin a range: such classes are not read.
        if (at + 1 < m_p.size() && m_p[at] == '-' && m_p[at + 1] != ']') return false;
        continue;
      }
      if (c >= 0x80 || c == '[') return false;
      if (at + 2 < m_p.size() && m_p[at + 1] == '-' && m_p[at + 2] != ']') {
        const auto last = static_cast<uint8_t>(m_p[at + 2]);
        if (last >= 0x80 || last == '\\' || last == '[' || last < c) return false;
        AddRange(m_firstBytes, c, last);
        at += 3;
        continue;
      }
      m_firstBytes.set(c);
      ++at;
    }
    return false;
  }

  // Whether a quantifier at `at` lets the atom before it match zero times. A brace without
  // a count above zero after it is taken for such a quantifier.
  bool MayRepeatZero(size_t at) const {
    if (at >= m_p.size()) return false;
    if (m_p[at] == '*' || m_p[at] == '?') return true;
    if (m_p[at] != '{') return false;
    ++at;
    while (at < m_p.size() && m_p[at] == ' ') ++at;
    bool aboveZero = false;
    bool digits = false;
    for (; at < m_p.size() && m_p[at] >= '0' && m_p[at] <= '9'; ++at) {
      digits = true;
      aboveZero = aboveZero || m_p[at] != '0';
    }
    return !digits || !aboveZero;
  }

  std::string_view m_p;
  size_t m_at = 0;
  bool m_caseless = false;
  std::string m_run;                       // the literal characters read since the last atom
  size_t m_lastStart = std::string::npos;  // where the run's last character starts, if any
  std::vector<std::string> m_runs;         // the branch's runs so far
  // Whether the branch's first bytes are still to be read, read, or cannot be told.
  enum class First { kOpen, kKnown, kUnknown };
  First m_first = First::kOpen;
  ByteSet m_firstBytes;
  std::vector<BranchReading> m_branches;  // the branches read
};

}  // namespace

std::optional<Branches> RequiredLiterals(std::string_view rulePattern) {
  const utils::regex::pcre2::RulePattern form = utils::regex::pcre2::ReduceRulePattern(rulePattern);
  std::optional<std::vector<BranchReading>> reading = LiteralReader(form.pattern).Read();
  if (!reading) return std::nullopt;
  Branches branches;
  for (BranchReading& branch : *reading) {
    if (branch.literals.empty()) return std::nullopt;
    branches.push_back(std::move(branch.literals));
  }
  return branches;
}

struct RegexPrefilter::Tables {
  uint32_t patternCount = 0;
  std::vector<uint32_t> always;
  std::vector<uint32_t> withoutLiterals;
  std::vector<uint32_t> firstByteBegin;
  std::vector<uint32_t> firstBytePatterns;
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
      m_withoutLiterals(std::move(tables.withoutLiterals)),
      m_firstByteBegin(std::move(tables.firstByteBegin)),
      m_firstBytePatterns(std::move(tables.firstBytePatterns)),
      m_branchPattern(std::move(tables.branchPattern)),
      m_branchNeeds(std::move(tables.branchNeeds)),
      m_literals(tables.literals, SubstringAutomaton::Case::kAsciiFold),
      m_firstUser(std::move(tables.firstUser)),
      m_users(std::move(tables.users)) {}

// A branch of an anchored pattern is met by the first byte of the text when its first bytes
// are known, else by its literals; a pattern with a branch met by neither runs on every text.
RegexPrefilter::Tables RegexPrefilter::MakeTables(const std::vector<std::string_view>& patterns) {
  Tables tables;
  tables.patternCount = static_cast<uint32_t>(patterns.size());
  std::map<std::string, std::vector<uint32_t>> users;   // literal -> branches, ascending
  std::vector<std::vector<uint32_t>> byFirstByte(256);  // byte -> patterns, ascending
  for (uint32_t position = 0; position < patterns.size(); ++position) {
    const utils::regex::pcre2::RulePattern form =
        utils::regex::pcre2::ReduceRulePattern(patterns[position]);
    std::optional<std::vector<BranchReading>> reading = LiteralReader(form.pattern).Read();
    const auto unmet = [&form](const BranchReading& branch) {
      return !(form.anchored && branch.firstBytes) && branch.literals.empty();
    };
    const auto withoutLiterals = [](const BranchReading& branch) {
      return branch.literals.empty();
    };
    if (!reading || std::any_of(reading->begin(), reading->end(), withoutLiterals)) {
      tables.withoutLiterals.push_back(position);
    }
    if (!reading || std::any_of(reading->begin(), reading->end(), unmet)) {
      tables.always.push_back(position);
      continue;
    }
    ByteSet firstBytes;
    for (BranchReading& branch : *reading) {
      if (form.anchored && branch.firstBytes) {
        firstBytes |= *branch.firstBytes;
        continue;
      }
      const auto index = static_cast<uint32_t>(tables.branchPattern.size());
      tables.branchPattern.push_back(position);
      tables.branchNeeds.push_back(static_cast<uint32_t>(branch.literals.size()));
      for (std::string& literal : branch.literals) users[std::move(literal)].push_back(index);
    }
    for (unsigned byte = 0; byte < 256; ++byte) {
      if (firstBytes[byte]) byFirstByte[byte].push_back(position);
    }
  }
  tables.firstByteBegin.push_back(0);
  for (const std::vector<uint32_t>& positions : byFirstByte) {
    tables.firstBytePatterns.insert(tables.firstBytePatterns.end(), positions.begin(),
                                    positions.end());
    tables.firstByteBegin.push_back(static_cast<uint32_t>(tables.firstBytePatterns.size()));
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
  // The empty text holds no literal and has no first byte.
  if (text.empty()) return m_withoutLiterals;
  const ByteSet firstBytes = m_firstBytePatterns.empty() ? ByteSet() : FragmentFirstBytes(text);
  const std::vector<uint32_t> found =
      m_branchNeeds.empty() ? std::vector<uint32_t>() : m_literals.FindAll(text);
  // Without literals found and with the text's first byte alone, the candidates are two sorted
  // lists merged.
  if (found.empty() && firstBytes.count() <= 1) {
    const auto first = static_cast<uint8_t>(text[0]);
    const uint32_t* const byFirstByte = m_firstBytePatterns.data() + m_firstByteBegin[first];
    const uint32_t* const byFirstByteEnd = m_firstBytePatterns.data() + m_firstByteBegin[first + 1];
    std::vector<uint32_t> candidates;
    candidates.reserve(m_always.size() + static_cast<size_t>(byFirstByteEnd - byFirstByte));
    std::merge(m_always.begin(), m_always.end(), byFirstByte, byFirstByteEnd,
               std::back_inserter(candidates));
    return candidates;
  }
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
  for (unsigned byte = 0; byte < 256; ++byte) {
    if (!firstBytes[byte]) continue;
    for (uint32_t at = m_firstByteBegin[byte]; at < m_firstByteBegin[byte + 1]; ++at) {
      choose(m_firstBytePatterns[at]);
    }
  }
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
