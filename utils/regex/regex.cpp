/*
 * Compiles PCRE2 patterns, searches with them and turns PCRE2's error codes into Exception texts.
 * A pattern goes through CompileCode and, on request, CompileToMachineCode, and the result then
 * stays unchanged in Impl. The Search, Captures and SearchAll forms all end in Match, whose loop
 * stops after one match or goes on through the subject, collecting groups as views.
 * ReduceRulePattern rewrites a rule pattern before CompileRulePattern builds it, while
 * CheckPattern compiles only to see whether that throws.
 */
#include "utils/regex/regex.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <utility>

#include "utils/message_builder.h"

namespace utils {
namespace regex {
namespace pcre2 {

namespace {

// Invalid UTF-8 in a subject acts as a barrier no match crosses instead of failing the search.
constexpr uint32_t kCompileOptions =
    PCRE2_UTF | PCRE2_MULTILINE | PCRE2_DOTALL | PCRE2_MATCH_INVALID_UTF;
constexpr size_t kErrorMessageSize = 256;

// Serialises machine-code compilation process-wide. Constant-initialised, so patterns built by
// static constructors of other files may use it.
std::mutex g_jitGuard;

using CodePtr = std::unique_ptr<pcre2_code_8, void (*)(pcre2_code_8*)>;

// PCRE2's text for an error code; empty for a code it does not know.
void GetErrorMessage(int code, PCRE2_UCHAR8 (&buffer)[kErrorMessageSize]) {
  // A message too long for the buffer is cut but still ends in a zero, so only an unknown code
  // needs the buffer emptied here.
  if (pcre2_get_error_message_8(code, buffer, kErrorMessageSize) == PCRE2_ERROR_BADDATA) {
    buffer[0] = 0;
  }
}

const char* AsText(const PCRE2_UCHAR8* text) { return reinterpret_cast<const char*>(text); }

// Joins head, code and PCRE2's text, as in "Regex match error: -47 match limit exceeded".
[[noreturn]] void ThrowCodeError(const char* head, int code) {
  PCRE2_UCHAR8 message[kErrorMessageSize];
  GetErrorMessage(code, message);
  MessageBuilder text;
  text.Append(head).AppendNumber(static_cast<int32_t>(code)).Append(" ").Append(AsText(message));
  throw Exception(text.TakeText());
}

CodePtr CompileCode(std::string_view pattern, uint32_t options) {
  // A default-constructed view has no data pointer; PCRE2 wants one even for length 0.
  const char* data = pattern.data() != nullptr ? pattern.data() : "";
  int errorCode = 0;
  PCRE2_SIZE errorOffset = 0;
  // The offset PCRE2 reports on failure counts code units, which are bytes here, not characters.
  CodePtr code(pcre2_compile_8(reinterpret_cast<PCRE2_SPTR8>(data), pattern.size(), options,
                               &errorCode, &errorOffset, nullptr),
               pcre2_code_free_8);
  if (code == nullptr) {
    PCRE2_UCHAR8 message[kErrorMessageSize];
    GetErrorMessage(errorCode, message);
    MessageBuilder text;
    text.Append("Regex error: ")
        .AppendNumber(static_cast<int32_t>(errorCode))
        .Append(", offset: ")
        .AppendNumber(static_cast<uint64_t>(errorOffset))
        .Append(", message: \"")
        .Append(AsText(message))
        .Append("\", expression: \"")
        .Append(std::string_view(data, pattern.size()))
        .Append("\"");
    throw Exception(text.TakeText());
  }
  return code;
}

void CompileToMachineCode(pcre2_code_8* code) {
  int result;
  {
    std::lock_guard<std::mutex> lock(g_jitGuard);
    result = pcre2_jit_compile_8(code, PCRE2_JIT_COMPLETE);
  }
  // Thrown outside the locked block, so other compiling threads do not wait while the message is
  // built.
  if (result != 0) ThrowCodeError("Regex JIT compile error: ", result);
}

// The UTF-8 error codes run downwards from -3 to PCRE2_ERROR_UTF8_ERR21, so the 21st is the lower
// bound. No match (-1) and a partial match (-2) lie outside the range.
bool IsUtfError(int result) { return result >= PCRE2_ERROR_UTF8_ERR21 && result <= -3; }

}  // namespace

struct Regex::Impl {
  CodePtr code;
  bool jit;
  bool anchored;
};

// Both arms are uint32_t, which selects the options constructor; a bool would select this one
// again.
Regex::Regex(std::string_view pattern, bool jit)
    : Regex(pattern, jit ? uint32_t{kJit} : uint32_t{0}) {}

Regex::Regex(std::string_view pattern, uint32_t options) {
  const bool jit = (options & kJit) != 0;
  const bool anchored = (options & kAnchored) != 0;
  // Anchoring at compile time keeps the machine code usable; passed at match time it would
  // send every search to the interpreter.
  CodePtr code = CompileCode(pattern, kCompileOptions | (anchored ? PCRE2_ANCHORED : 0));
  // Machine code is attached to the compiled pattern itself, so this comes before the Regex can be
  // shared. If it throws, `code` frees the pattern.
  if (jit) CompileToMachineCode(code.get());
  m_impl.reset(new Impl{std::move(code), jit, anchored});
}

// Defaulted here rather than in the header because std::unique_ptr needs the complete Impl to
// delete it.
Regex::~Regex() = default;
Regex::Regex(Regex&& other) noexcept = default;
Regex& Regex::operator=(Regex&& other) noexcept = default;

bool Regex::Match(std::string_view subject, bool repeat, IRegexContext* context, bool& utfCheck,
                  std::vector<std::string_view>* out) const {
  if (m_impl == nullptr) return false;  // a moved-from expression holds no pattern
  std::optional<RegexContext> local;
  // `local` lives until Match returns, so the match data stays valid through every round of the
  // loop.
  if (context == nullptr) context = &local.emplace();
  pcre2_match_data_8* matchData = context->GetMatchData();
  pcre2_match_context_8* matchContext = context->GetMatchContext();

  const char* data = subject.data() != nullptr ? subject.data() : "";
  const auto* bytes = reinterpret_cast<PCRE2_SPTR8>(data);
  const PCRE2_SIZE length = subject.size();
  PCRE2_SIZE offset = 0;
  bool emptyMatch = false;
  bool matched = false;
  for (;;) {
    uint32_t options = 0;
    if (!utfCheck) options |= PCRE2_NO_UTF_CHECK;
    if (emptyMatch) options |= PCRE2_NOTEMPTY_ATSTART;
    const int result =
        pcre2_match_8(m_impl->code.get(), bytes, length, offset, options, matchData, matchContext);
    // Set before the returns and the throw below, so the caller gets the flag back in each case.
    // After a result other than a UTF error it is false, and the next search, in this loop or by
    // the caller, skips the check. That is why a new subject needs it set to true again.
    utfCheck = IsUtfError(result);
    if (result == PCRE2_ERROR_NOMATCH) return matched;
    if (result < 0) ThrowCodeError("Regex match error: ", result);
    matched = true;

    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer_8(matchData);
    if (out != nullptr) {
      // Group 0, the whole match, is left out. `result` is one more than the highest group that
      // was set, and lower groups may still be unset: "(a)|(b)" on "b" gives 3, group 1 is skipped
      // and only "b" is appended. Positions in `out` therefore do not tell group numbers.
      for (int group = 1; group < result; ++group) {
        const PCRE2_SIZE start = ovector[2 * group];
        const PCRE2_SIZE end = ovector[2 * group + 1];
        if (start == PCRE2_UNSET || end == PCRE2_UNSET) continue;
        out->emplace_back(data + start, end - start);
      }
    }
    offset = ovector[1];
    // An empty match leaves the offset where it was, so the next round must refuse an empty match
    // there or it would loop forever. With "x*" on "ab" the matches are empty at 0, 1 and 2, and
    // offset 2 ends the loop.
    emptyMatch = ovector[0] == ovector[1];
    if (!repeat || offset >= length) return true;
  }
}

bool Regex::Search(std::string_view subject, bool& utfCheck) const {
  return Match(subject, false, nullptr, utfCheck, nullptr);
}

bool Regex::Search(std::string_view subject, IRegexContext* context) const {
  bool utfCheck = true;
  return Match(subject, false, context, utfCheck, nullptr);
}

bool Regex::Search(std::string_view subject, IRegexContext* context, bool& utfCheck) const {
  return Match(subject, false, context, utfCheck, nullptr);
}

std::vector<std::string> Regex::Captures(std::string_view subject, bool& utfCheck) const {
  return Captures(subject, nullptr, utfCheck);
}

std::vector<std::string> Regex::Captures(std::string_view subject, IRegexContext* context) const {
  bool utfCheck = true;
  return Captures(subject, context, utfCheck);
}

std::vector<std::string> Regex::Captures(std::string_view subject, IRegexContext* context,
                                         bool& utfCheck) const {
  std::vector<std::string_view> views;
  Match(subject, false, context, utfCheck, &views);
  // Copied into strings, so the result does not depend on the subject's lifetime. It is empty both
  // when nothing matched and when no group took part.
  return std::vector<std::string>(views.begin(), views.end());
}

bool Regex::SearchAll(std::string_view subject, std::vector<std::string_view>& out) const {
  bool utfCheck = true;
  return Match(subject, true, nullptr, utfCheck, &out);
}

bool Regex::SearchAll(std::string_view subject, bool& utfCheck,
                      std::vector<std::string_view>& out) const {
  return Match(subject, true, nullptr, utfCheck, &out);
}

bool Regex::SearchAll(std::string_view subject, IRegexContext* context,
                      std::vector<std::string_view>& out) const {
  bool utfCheck = true;
  return Match(subject, true, context, utfCheck, &out);
}

bool Regex::SearchAll(std::string_view subject, IRegexContext* context, bool& utfCheck,
                      std::vector<std::string_view>& out) const {
  return Match(subject, true, context, utfCheck, &out);
}

// Compares the pattern's text literally and cuts at most one prefix and one suffix: "(?i).*foo.*"
// becomes "(?i)foo", unanchored. Both ends must fit; ".*foo" has no listed suffix and is returned
// whole and anchored.
RulePattern ReduceRulePattern(std::string_view pattern) {
  struct Affix {
    std::string_view text;
    std::string_view replacement;
  };
  static constexpr Affix kPrefixes[] = {{"(?i).*", "(?i)"}, {".*", ""}};
  static constexpr std::string_view kSuffixes[] = {".*", ".+", "<\\/html>\\s*+"};

  const Affix* prefix = nullptr;
  for (const Affix& candidate : kPrefixes) {
    if (pattern.substr(0, candidate.text.size()) == candidate.text) {
      prefix = &candidate;
      break;
    }
  }
  if (prefix != nullptr) {
    for (std::string_view suffix : kSuffixes) {
      // The size test comes first because the unsigned subtraction would wrap for a pattern
      // shorter than the suffix, and substr would throw.
      if (pattern.size() < suffix.size() ||
          pattern.substr(pattern.size() - suffix.size()) != suffix) {
        continue;
      }
      // Prefix and suffix may overlap ("(?i).*", ".*"): the middle is then empty.
      const size_t begin = prefix->text.size();
      // For "(?i).*foo.*", 11 bytes long, begin is 6 and end is 9. For "(?i).*" alone, 6 - 2 = 4
      // is raised to 6.
      const size_t end = std::max(begin, pattern.size() - suffix.size());
      std::string reduced(prefix->replacement);
      reduced.append(pattern.substr(begin, end - begin));
      return {std::move(reduced), false};
    }
  }
  return {std::string(pattern), true};
}

// Errors quote the reduced text, and their offset counts within it, not within the `pattern`
// passed in.
Regex CompileRulePattern(std::string_view pattern, bool jit) {
  RulePattern form = ReduceRulePattern(pattern);
  return Regex(form.pattern, (form.anchored ? uint32_t{Regex::kAnchored} : uint32_t{0}) |
                                 (jit ? uint32_t{Regex::kJit} : uint32_t{0}));
}

void CheckPattern(std::string_view pattern) {
  // The returned CodePtr is a temporary, freed at the end of this statement.
  CompileCode(pattern, kCompileOptions | PCRE2_NO_AUTO_POSSESS | PCRE2_NO_START_OPTIMIZE);
}

// Turns "a.b" into "a\.b". Bytes of multi-byte UTF-8 characters are never in kSpecial, so such
// characters stay whole. Spaces and "#" are not escaped, so the result is literal only outside
// PCRE2's extended mode.
std::string Escape(std::string_view text) {
  static constexpr std::string_view kSpecial = "$()*+-.?[\\]^{|}";
  std::string escaped;
  // Enough for the worst case, where each byte gets a backslash.
  escaped.reserve(text.size() * 2);
  for (char c : text) {
    if (kSpecial.find(c) != std::string_view::npos) escaped.push_back('\\');
    escaped.push_back(c);
  }
  return escaped;
}

}  // namespace pcre2
}  // namespace regex
}  // namespace utils
