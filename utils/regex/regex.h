// utils::regex::pcre2::Regex: one compiled PCRE2 pattern (UTF-8, multi-line, dot-all) with the
// searches the engine runs over page texts, URLs and rule values. A compiled Regex is never
// changed and may be searched by several threads at once, each with its own match resources
// (IRegexContext); a search without resources makes a RegexContext for that call.
// A subject may hold any bytes: invalid UTF-8 sequences never match, valid text matches as usual.
// Compilation to machine code is serialised process-wide; a second compiling thread waits.
#ifndef UTILS_REGEX_REGEX_H_
#define UTILS_REGEX_REGEX_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "utils/regex/exception.h"
#include "utils/regex/regex_context.h"

namespace utils {
namespace regex {
namespace pcre2 {

class Regex {
 public:
  // Bits of the options word.
  enum Option : uint32_t {
    kAnchored = 1,  // every match starts at the search's start position
    kJit = 2,       // also compile to machine code
  };

  // Not anchored. Throws Exception "Regex error: ..." when the pattern does not compile and
  // "Regex JIT compile error: ..." when machine-code compilation fails.
  Regex(std::string_view pattern, bool jit);
  Regex(std::string_view pattern, uint32_t options);
  ~Regex();

  Regex(Regex&& other) noexcept;
  Regex& operator=(Regex&& other) noexcept;
  Regex(const Regex&) = delete;
  Regex& operator=(const Regex&) = delete;

  // The forms below differ only in where the match resources and the UTF-check flag come from.
  // A null context means none: one is made for the call. A caller that keeps the UTF-check flag
  // sets it before the first search of a new subject and passes it to every search of that
  // subject. A moved-from Regex must not be searched. Every search throws Exception
  // "Regex match error: ..." when PCRE2 fails other than by finding nothing (match, depth or
  // heap limit reached, machine-code stack exhausted, out of memory).

  // True when the pattern matches somewhere in the subject (at its start when anchored).
  bool Search(std::string_view subject, bool& utfCheck) const;
  bool Search(std::string_view subject, IRegexContext* context = nullptr) const;
  bool Search(std::string_view subject, IRegexContext* context, bool& utfCheck) const;

  // The text of each capture group that took part in the first match, in group order.
  std::vector<std::string> Captures(std::string_view subject, bool& utfCheck) const;
  std::vector<std::string> Captures(std::string_view subject,
                                    IRegexContext* context = nullptr) const;
  std::vector<std::string> Captures(std::string_view subject, IRegexContext* context,
                                    bool& utfCheck) const;

  // Searches from the start of the subject to its end (after an empty match the next one may
  // not be empty at the same place) and appends to `out` the capture groups that took part in
  // each match, as views into the subject; `out` is not cleared. True when anything matched.
  bool SearchAll(std::string_view subject, std::vector<std::string_view>& out) const;
  bool SearchAll(std::string_view subject, bool& utfCheck,
                 std::vector<std::string_view>& out) const;
  bool SearchAll(std::string_view subject, IRegexContext* context,
                 std::vector<std::string_view>& out) const;
  bool SearchAll(std::string_view subject, IRegexContext* context, bool& utfCheck,
                 std::vector<std::string_view>& out) const;

 private:
  struct Impl;

  // The one match step behind every search form.
  bool Match(std::string_view subject, bool repeat, IRegexContext* context, bool& utfCheck,
             std::vector<std::string_view>* out) const;

  std::unique_ptr<Impl> m_impl;
};

// Throws the Exception that Regex(pattern, false) would throw, and keeps nothing: for a pattern
// compiled only for its errors. Cheaper than the constructor: it skips the studies that only
// speed up a search, which raise no error of their own.
void CheckPattern(std::string_view pattern);

// How a rule or data-provider pattern is compiled: a pattern that begins with "(?i).*" or ".*"
// and ends with ".*", ".+" or "<\/html>\s*+" becomes its middle (after "(?i)" for the first
// prefix), searched anywhere; every other pattern is kept and anchored at the subject's start.
struct RulePattern {
  std::string pattern;
  bool anchored;
};
RulePattern ReduceRulePattern(std::string_view pattern);

// Compiles `pattern` in the form ReduceRulePattern gives; errors as the Regex constructors.
Regex CompileRulePattern(std::string_view pattern, bool jit);

// The text with a backslash before each of "$()*+-.?[\]^{|}"; every other byte is copied.
std::string Escape(std::string_view text);

}  // namespace pcre2
}  // namespace regex
}  // namespace utils

#endif  // UTILS_REGEX_REGEX_H_
