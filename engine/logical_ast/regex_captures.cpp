#include "engine/logical_ast/regex_captures.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

#include "engine/data_providers/session_resources.h"
#include "engine/logical_ast/operand.h"

namespace logical_ast {
namespace {

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether `literal` (in lower case) stands at `at` of `text` regardless of ASCII case, its first
// byte known to.
bool RestHoldsAt(std::string_view text, size_t at, std::string_view literal) {
  size_t i = 1;
  while (i < literal.size() && AsciiLower(text[at + i]) == literal[i]) ++i;
  return i == literal.size();
}

// Whether `text` holds `literal` (in lower case) regardless of ASCII case. The places of its
// first byte are found first: a lower-case letter stands for itself and its upper case (the
// bytes equal to it with bit 0x20 set), any other byte for itself alone.
bool HoldsWithoutCase(std::string_view text, std::string_view literal) {
  if (literal.empty()) return true;
  if (literal.size() > text.size()) return false;
  const char first = literal[0];
  if (first >= 'A' && first <= 'Z') return false;  // a lowered text has none
  const size_t last = text.size() - literal.size();
  if (first >= 'a' && first <= 'z') {
    for (size_t at = 0; at <= last; ++at) {
      if ((text[at] | 0x20) == first && RestHoldsAt(text, at, literal)) return true;
    }
    return false;
  }
  for (size_t at = 0; at <= last; ++at) {
    if (text[at] == first && RestHoldsAt(text, at, literal)) return true;
  }
  return false;
}

}  // namespace

bool RegexCaptures::CannotMatch(std::string_view text) const {
  if (!m_literals || text.size() > kScreenedBytes) return false;
  for (const std::vector<std::string>& branch : *m_literals) {
    const bool holdsAll =
        std::all_of(branch.begin(), branch.end(),
                    [text](const std::string& literal) { return HoldsWithoutCase(text, literal); });
    if (holdsAll) return false;
  }
  return true;
}

std::vector<std::string> RegexCaptures::Captures(
    std::string_view text, utils::regex::pcre2::IRegexContext* regexContext) const {
  if (CannotMatch(text)) return {};
  return m_pattern.Captures(text, regexContext);
}

std::optional<std::vector<std::string>> RegexCaptures::operator()(
    Computer* context, const PagePtr& page, const phishing::ISessionResources* resources) const {
  using Texts = std::vector<std::string>;
  const Operand operand(m_operand.get());
  if (!operand.IsValue()) throw std::runtime_error("Unsupported regex operand");
  utils::regex::pcre2::IRegexContext* regexContext =
      resources != nullptr ? resources->GetRegexContext() : nullptr;
  std::optional<Texts> own;
  const Texts* values = operand.Get(context, page, resources, own);
  if (values == nullptr) return std::nullopt;
  if (operand.text != nullptr) return Captures(values->front(), regexContext);
  Texts captures;
  for (const std::string& value : *values) {
    Texts found = Captures(value, regexContext);
    captures.insert(captures.end(), std::make_move_iterator(found.begin()),
                    std::make_move_iterator(found.end()));
  }
  return captures;
}

}  // namespace logical_ast
