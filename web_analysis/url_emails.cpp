#include "web_analysis/url_emails.h"

#include <array>
#include <cstddef>
#include <string_view>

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
enum class Kind { kAtom, kQuoted, kLiteral, kSpecial };

struct Token {
  Kind kind;
  std::string_view text;
};

bool IsSpecial(const Token& token, char c) {
  return token.kind == Kind::kSpecial && token.text[0] == c;
}
bool IsWord(const Token& token) { return token.kind == Kind::kAtom || token.kind == Kind::kQuoted; }
bool IsSubdomain(const Token& token) {
  return token.kind == Kind::kAtom || token.kind == Kind::kLiteral;
}
bool IsWordCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
bool IsAtomCharacter(char c) {
  return c > ' ' && c < 0x7F &&
         std::string_view("()<>@,;:\\\".[]").find(c) == std::string_view::npos;
}

class Tokenizer {
 public:
  explicit Tokenizer(std::string_view text) : m_text(text) {}

  // The next token; false at the end of the text and at a character no token holds.
  bool Next(Token& token) {
    if (m_pos >= m_text.size()) return false;
    const size_t start = m_pos;
    const char c = m_text[m_pos];
    if (c == '"' || c == '[') {
      const char close = c == '"' ? '"' : ']';
      for (++m_pos; m_pos < m_text.size() && m_text[m_pos] != close; ++m_pos) {
        if (m_text[m_pos] == '\\') {
          ++m_pos;  // escapes any character
        } else if (c == '[' && m_text[m_pos] == '[') {
          return Fail();
        }
      }
      if (m_pos >= m_text.size()) return Fail();
      token = {c == '"' ? Kind::kQuoted : Kind::kLiteral, m_text.substr(start, ++m_pos - start)};
    } else if (IsAtomCharacter(c)) {
      while (m_pos < m_text.size() && IsAtomCharacter(m_text[m_pos])) ++m_pos;
      token = {Kind::kAtom, m_text.substr(start, m_pos - start)};
    } else if (c == '@' || c == ',' || c == ';' || c == ':' || c == '.') {
      token = {Kind::kSpecial, m_text.substr(m_pos++, 1)};
    } else {
      return Fail();  // ( ) < > \ ] are never read
    }
    return true;
  }

  bool Failed() const { return m_failed; }

 private:
  bool Fail() {
    m_failed = true;
    return false;
  }

  std::string_view m_text;
  size_t m_pos = 0;
  bool m_failed = false;
};

// One mailbox read token by token: addr-spec | phrase route-addr. `\<` and `\>` are word
// assertions, so a route (which starts with '@') never follows one, and a route address is an
// address spec between word characters. The phrase is all leading words but the last, which
// starts the address spec; a phrase that is not empty ends in a quoted string (two atoms never
// touch), so the spec's first atom starts a word when its first character is a word character,
// and its last atom ends one when its last character is.
class MailboxReader {
 public:
  bool InLeadingWords() const { return m_state == State::kWords; }

  // False once the tokens read can start no mailbox.
  bool Feed(const Token& token) {
    switch (m_state) {
      case State::kWords:
        if (IsWord(token)) {
          ++m_words;
          m_specStart = token;
          break;
        }
        if (m_words == 0) return false;
        m_state = State::kLocalWord;
        [[fallthrough]];
      case State::kLocalWord:
        if (IsSpecial(token, '.')) {
          m_state = State::kLocalDot;
        } else if (IsSpecial(token, '@')) {
          m_state = State::kDomainDot;
        } else {
          return false;
        }
        break;
      case State::kLocalDot:
        if (!IsWord(token)) return false;
        m_state = State::kLocalWord;
        break;
      case State::kDomainDot:
        if (!IsSubdomain(token)) return false;
        m_state = State::kDomainPart;
        break;
      case State::kDomainPart:
        if (!IsSpecial(token, '.')) return false;
        m_state = State::kDomainDot;
        break;
    }
    m_last = token;
    return true;
  }

  // The tokens read are a mailbox.
  bool Complete() const {
    if (m_state != State::kDomainPart) return false;
    return m_words == 1 ||
           (m_specStart.kind == Kind::kAtom && IsWordCharacter(m_specStart.text.front()) &&
            m_last.kind == Kind::kAtom && IsWordCharacter(m_last.text.back()));
  }

 private:
  // Where the reader stands: among the leading words, after a word or a '.' of the local part,
  // after the '@' or a '.' of the domain, or after a part of the domain.
  enum class State { kWords, kLocalWord, kLocalDot, kDomainDot, kDomainPart };

  State m_state = State::kWords;
  size_t m_words = 0;
  Token m_specStart{};
  Token m_last{};
};

// address: mailbox | phrase ":" [mailbox *("," mailbox)] ";". The leading words are a mailbox's
// or a group's phrase, as what follows them decides.
bool ReadAddress(std::string_view text) {
  Tokenizer tokens(text);
  Token token;
  MailboxReader mailbox;
  bool group = false;
  while (!group && tokens.Next(token)) {
    if (mailbox.InLeadingWords() && IsSpecial(token, ':')) {
      group = true;
    } else if (!mailbox.Feed(token)) {
      return false;
    }
  }
  if (!group) return !tokens.Failed() && mailbox.Complete();
  bool listStarted = false;
  mailbox = MailboxReader();
  while (tokens.Next(token)) {
    const bool last = IsSpecial(token, ';');
    if (last || IsSpecial(token, ',')) {
      if ((listStarted || !last) && !mailbox.Complete()) return false;
      if (last) return !tokens.Next(token) && !tokens.Failed();
      mailbox = MailboxReader();
    } else if (!mailbox.Feed(token)) {
      return false;
    }
    listStarted = true;
  }
  return false;
}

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

bool IsEmailAddress(const std::string& text) { return IsEmailCharset(text) && ReadAddress(text); }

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
