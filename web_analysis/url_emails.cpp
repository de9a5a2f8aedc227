#include "web_analysis/url_emails.h"

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

namespace web_analysis {
namespace {

// The RFC 822 address grammar as one Perl-syntax pattern, assembled from its productions.
std::string BuildEmailPattern() {
  const std::string fws = R"re((?:(?:\r\n)?[ \t]))re";
  const std::string atom =
      R"re([^()<>@,;:\\".\[\] \000-\031]+(?:(?:(?:\r\n)?[ \t])+|\Z|(?=[\["()<>@,;:\\".\[\]])))re";
  const std::string quoted = R"re("(?:[^\"\r\\]|\\.|(?:(?:\r\n)?[ \t]))*"(?:(?:\r\n)?[ \t])*)re";
  const std::string dliteral = R"re(\[([^\[\]\r\\]|\\.)*\](?:(?:\r\n)?[ \t])*)re";
  const std::string word = "(?:" + atom + "|" + quoted + ")";
  const std::string subdomain = "(?:" + atom + "|" + dliteral + ")";
  const std::string localpart = word + R"re((?:\.)re" + fws + "*" + word + ")*";
  const std::string domain = subdomain + R"re((?:\.)re" + fws + "*" + subdomain + ")*";
  const std::string addrspec = localpart + "@" + fws + "*" + domain;
  const std::string phrase = word + "*";
  const std::string route = "(?:@" + domain + "(?:,@" + fws + "*" + domain + ")*:" + fws + "*)";
  const std::string routeaddr =
      R"re(\<)re" + fws + "*" + route + "?" + addrspec + R"re(\>)re" + fws + "*";
  const std::string mailbox = "(?:" + addrspec + "|" + phrase + routeaddr + ")";
  const std::string group =
      phrase + ":" + fws + "*(?:" + mailbox + R"re((?:,\s*)re" + mailbox + R"re()*)?;\s*)re";
  const std::string address = "(?:" + mailbox + "|" + group + ")";
  return fws + "*" + address;
}

const std::array<bool, 256>& EmailCharacters() {
  static const std::array<bool, 256> table = [] {
    static const char kVisible[] =
        "!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`"
        "abcdefghijklmnopqrstuvwxyz{|}~";
    std::array<bool, 256> t{};
    for (const char* c = kVisible; *c != '\0'; ++c) t[static_cast<unsigned char>(*c)] = true;
    return t;
  }();
  return table;
}

// The pattern read over a text of visible ASCII, in one pass. Such a text holds no folding
// white space, so the pattern's optional blanks and line ends never match, and it falls apart
// into tokens the pattern can only read one way: an atom is a maximal run of atom characters
// (its lookahead admits no other end), a quoted string and a domain literal end at their first
// unescaped closing character, and "@,;:." stand alone; any other special is never read.
// `\<` and `\>` are word assertions, so a route (which starts with '@') never follows one, and
// a route address is an address spec between word characters.
class AddressReader {
 public:
  // False when the text does not split into tokens.
  bool Split(std::string_view text) {
    for (size_t pos = 0; pos < text.size();) {
      const size_t start = pos;
      const char c = text[pos];
      if (c == '"' || c == '[') {
        const char close = c == '"' ? '"' : ']';
        for (++pos; pos < text.size() && text[pos] != close; ++pos) {
          if (text[pos] == '\\') {
            ++pos;  // escapes any character
          } else if (c == '[' && text[pos] == '[') {
            return false;
          }
        }
        if (pos >= text.size()) return false;
        ++pos;
        m_tokens.push_back(
            {c == '"' ? Kind::kQuoted : Kind::kLiteral, text.substr(start, pos - start)});
      } else if (IsAtomCharacter(c)) {
        while (pos < text.size() && IsAtomCharacter(text[pos])) ++pos;
        m_tokens.push_back({Kind::kAtom, text.substr(start, pos - start)});
      } else if (c == '@' || c == ',' || c == ';' || c == ':' || c == '.') {
        ++pos;
        m_tokens.push_back({Kind::kSpecial, text.substr(start, 1)});
      } else {
        return false;  // ( ) < > \ ] are never read
      }
    }
    return true;
  }

  // address: mailbox | phrase ":" [mailbox *("," mailbox)] ";"
  bool IsAddress() const {
    size_t colon = 0;
    while (colon < m_tokens.size() && !IsSpecial(colon, ':')) ++colon;
    if (colon == m_tokens.size()) return IsMailbox(0, m_tokens.size());
    const size_t end = m_tokens.size() - 1;  // the ';', which no mailbox holds
    if (colon == end || !IsSpecial(end, ';') || Words(0, colon) != colon) return false;
    if (colon + 1 == end) return true;
    size_t from = colon + 1;
    for (size_t i = from; i <= end; ++i) {
      if (i < end && !IsSpecial(i, ',')) continue;
      if (!IsMailbox(from, i)) return false;
      from = i + 1;
    }
    return true;
  }

 private:
  enum class Kind { kAtom, kQuoted, kLiteral, kSpecial };
  struct Token {
    Kind kind;
    std::string_view text;
  };

  static bool IsAtomCharacter(char c) {
    return c > ' ' && c < 0x7F &&
           std::string_view("()<>@,;:\\\".[]").find(c) == std::string_view::npos;
  }
  static bool IsWordCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  }

  bool IsSpecial(size_t i, char c) const {
    return m_tokens[i].kind == Kind::kSpecial && m_tokens[i].text[0] == c;
  }
  bool IsWord(size_t i) const {
    return m_tokens[i].kind == Kind::kAtom || m_tokens[i].kind == Kind::kQuoted;
  }
  bool IsSubdomain(size_t i) const {
    return m_tokens[i].kind == Kind::kAtom || m_tokens[i].kind == Kind::kLiteral;
  }

  // The number of words that [from, to) starts with.
  size_t Words(size_t from, size_t to) const {
    size_t i = from;
    while (i < to && IsWord(i)) ++i;
    return i - from;
  }

  // part *("." part) over [from, to), each part a word or (`domain`) a subdomain.
  bool IsDotted(size_t from, size_t to, bool domain) const {
    if (from >= to || (to - from) % 2 == 0) return false;
    for (size_t i = from; i < to; i += 2) {
      if (!(domain ? IsSubdomain(i) : IsWord(i))) return false;
      if (i + 1 < to && !IsSpecial(i + 1, '.')) return false;
    }
    return true;
  }

  // local-part "@" domain over [from, to).
  bool IsAddrSpec(size_t from, size_t to) const {
    size_t at = from;
    while (at < to && !IsSpecial(at, '@')) ++at;
    return at < to && IsDotted(from, at, false) && IsDotted(at + 1, to, true);
  }

  // addr-spec | phrase route-addr, over [from, to). The phrase is all leading words but the last,
  // which starts the address spec; a phrase that is not empty ends in a quoted string (two atoms
  // never touch), so the first atom of the spec starts a word when its first character is a word
  // character, and the spec's last atom ends one when its last character is.
  bool IsMailbox(size_t from, size_t to) const {
    if (from >= to) return false;
    const size_t words = Words(from, to);
    if (words == 0) return false;
    const size_t spec = from + words - 1;
    if (words == 1 && IsAddrSpec(from, to)) return true;
    const Token& first = m_tokens[spec];
    const Token& last = m_tokens[to - 1];
    return first.kind == Kind::kAtom && IsWordCharacter(first.text.front()) &&
           last.kind == Kind::kAtom && IsWordCharacter(last.text.back()) && IsAddrSpec(spec, to);
  }

  std::vector<Token> m_tokens;
};

}  // namespace

const std::string& EmailPatternText() {
  static const std::string text = BuildEmailPattern();
  return text;
}

bool IsEmailCharset(const std::string& text) {
  const std::array<bool, 256>& table = EmailCharacters();
  for (const char c : text) {
    if (!table[static_cast<unsigned char>(c)]) return false;
  }
  return true;
}

bool IsEmailAddress(const std::string& text) {
  AddressReader reader;
  return IsEmailCharset(text) && reader.Split(text) && reader.IsAddress();
}

bool CollectEmailsFromPair(const std::pair<std::string, std::string>& parameter,
                           std::set<std::string>& emails) {
  bool found = false;
  for (const std::string* text : {&parameter.first, &parameter.second}) {
    if (IsEmailAddress(*text)) {
      emails.insert(*text);
      found = true;
    }
  }
  return found;
}

bool FindEmailsInUrl(const Network::Uri& url, std::set<std::string>& emails) {
  bool found = false;
  for (const auto* parameters : {&url.GetQuery(), &url.GetFragment()}) {
    for (const auto& parameter : *parameters) found |= CollectEmailsFromPair(parameter, emails);
  }
  return found;
}

}  // namespace web_analysis
