#include "utils/uri.h"

#include <array>
#include <stdexcept>

#include "utils/hex.h"
#include "utils/message_builder.h"
#include "utils/strings.h"

namespace Network {

namespace {

constexpr std::string_view kUrlCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~:/?#[]@!$&'()*+,;=";

struct UrlCharacterTable {
  UrlCharacterTable() {
    for (char c : kUrlCharacters) entries[static_cast<unsigned char>(c)] = 1;
  }
  std::array<unsigned char, 256> entries{};
};

const UrlCharacterTable kUrlCharacterTable;

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
    if (x != b[i]) return false;
  }
  return true;
}

bool IsParameterSeparator(char c) { return c == '&' || c == '#'; }

// Schemes whose URLs browsers read with "\" as "/".
bool IsSpecialScheme(std::string_view scheme) {
  for (std::string_view special : {"http", "https", "ws", "wss", "ftp", "file"}) {
    if (EqualsIgnoreCase(scheme, special)) return true;
  }
  return false;
}

bool IsSlash(char c) { return c == '/' || c == '\\'; }

}  // namespace

void DomainName::SetName(const char* name) { SetName(std::string(name)); }

void DomainName::SetName(std::string&& name) {
  m_name = std::move(name);
  m_labels = utils::Split(m_name, ".");
}

std::string DomainName::GetLevel(size_t n) const {
  if (n > m_labels.size()) {
    MessageBuilder message;
    message.Append("level=");
    message.AppendNumber(static_cast<uint64_t>(n));
    message.Append(", name=");
    message.Append(m_name);
    throw std::runtime_error(message.Text());
  }
  struct LastLabels {
    std::vector<std::string>::const_iterator first, last;
    auto begin() const { return first; }
    auto end() const { return last; }
  };
  return utils::Join(LastLabels{m_labels.end() - static_cast<std::ptrdiff_t>(n), m_labels.end()},
                     ".");
}

Uri::Uri(std::string_view text) : m_url(text) { Parse(text); }

Uri Uri::ParseChecked(const std::string& text) {
  if (!IsValidUrlText(text)) {
    MessageBuilder message;
    message.Append("Invalid url (hex): ");
    message.Append(utils::ToHex(text));
    throw std::runtime_error(message.Text());
  }
  return Uri(text);
}

void Uri::Parse(std::string_view text) {
  if (text.empty()) {
    m_path = "/";
    return;
  }
  if (text.front() == '/') {
    ParseRest(text, 0);
    return;
  }
  constexpr std::string_view kBlob = "blob:";
  if (text.substr(0, kBlob.size()) == kBlob) {
    m_scheme = "blob";
    m_path = std::string(text.substr(kBlob.size()));
    return;
  }
  // A special scheme is read as browsers read it: "scheme:", then any run of "/" and "\" (none
  // included) before the authority; a file URL has an authority only after at least two, and
  // from the third on they begin the path.
  size_t colon = text.find(':');
  if (colon != std::string_view::npos && IsSpecialScheme(text.substr(0, colon))) {
    m_hasScheme = true;
    m_scheme = std::string(text.substr(0, colon));
    std::string_view rest = text.substr(colon + 1);
    size_t slashes = 0;
    while (slashes < rest.size() && IsSlash(rest[slashes])) ++slashes;
    Authority authority = Authority::kSpecial;
    if (EqualsIgnoreCase(m_scheme, "file")) {
      if (slashes < 2) authority = Authority::kNone;
      slashes = slashes < 2 ? 0 : 2;
    }
    ParseRest(text, colon + 1 + slashes, authority);
    return;
  }
  // Otherwise only the first "://" separates the scheme, and only when no "/", "?" or "#" stands
  // before it: a URL inside a query parameter of a scheme-less text is query text, not the scheme.
  size_t separator = text.find("://");
  if (separator == std::string_view::npos ||
      text.substr(0, separator).find_first_of("/?#") != std::string_view::npos) {
    ParseRest(text, 0);
    return;
  }
  m_hasScheme = true;
  m_scheme = std::string(text.substr(0, separator));
  ParseRest(text, separator + 3);
}

void Uri::ParseRest(std::string_view text, size_t start, Authority authority) {
  std::string queryText;
  const size_t authorityLength = ParseAuthority(text.substr(start), authority, queryText);
  if (authority != Authority::kNone) {
    m_authorityBegin = start;
    m_authorityEnd = start + authorityLength;
  }
  ParseParameters(queryText);
}

size_t Uri::ParseAuthority(std::string_view rest, Authority authority, std::string& queryText) {
  // The authority ends at the first "/", "?" or "#", and in a special scheme at "\" too.
  size_t end = rest.find_first_of(authority == Authority::kSpecial ? std::string_view("/\\?#")
                                                                   : std::string_view("/?#"));
  std::string_view candidate = rest.substr(0, end);
  std::string_view afterAuthority =
      end == std::string_view::npos ? std::string_view() : rest.substr(end);
  size_t dot = candidate.find('.');

  std::string host;
  std::string path;
  if (authority == Authority::kNone || dot == 0 ||
      (dot == std::string_view::npos && m_scheme.empty())) {
    path = std::string(rest);  // relative text, a name starting with ".", or no authority
  } else {
    if (dot == std::string_view::npos) {
      host = std::string(candidate);  // e.g. "localhost:8080" stays whole
    } else {
      SplitAuthority(candidate, host);
    }
    // A query or fragment right after the authority starts after an implied "/".
    if (!afterAuthority.empty() &&
        (afterAuthority.front() == '?' || afterAuthority.front() == '#')) {
      path = "/";
    }
    path.append(afterAuthority);
  }

  if (path.empty()) path = "/";
  size_t query = path.find_first_of("?#");
  if (query != std::string::npos) {
    queryText = path.substr(query + 1);
    path.resize(query);
  }
  m_path = std::move(path);
  // The host ends at its first NUL byte, as a C text would.
  host.resize(host.find('\0') == std::string::npos ? host.size() : host.find('\0'));
  if (!host.empty()) m_host.SetName(std::move(host));
  return candidate.size();
}

void Uri::SplitAuthority(std::string_view authority, std::string& host) {
  // User information is everything before the last "@"; the host follows it.
  size_t at = authority.rfind('@');
  std::string_view hostPort = authority;
  if (at != std::string_view::npos) {
    m_userInfo = std::string(authority.substr(0, at));
    hostPort = authority.substr(at + 1);
  }
  // The port follows the host's ":" outside "[...]", up to a further ":"; anything else after
  // a closing "]" is ignored.
  size_t hostEnd = hostPort.find(':');
  bool hasPort = hostEnd != std::string_view::npos;
  size_t close =
      !hostPort.empty() && hostPort.front() == '[' ? hostPort.find(']') : std::string_view::npos;
  if (close != std::string_view::npos) {
    hostEnd = close + 1;
    hasPort = hostEnd < hostPort.size() && hostPort[hostEnd] == ':';
  }
  host = std::string(hostPort.substr(0, hostEnd));
  if (hasPort) {
    std::string_view port = hostPort.substr(hostEnd + 1);
    m_port = std::string(port.substr(0, port.find(':')));
  } else if (m_scheme.empty()) {
    m_port = "80";
  } else if (EqualsIgnoreCase(m_scheme, "https")) {
    m_port = "443";
  } else if (EqualsIgnoreCase(m_scheme, "http")) {
    m_port = "80";
  }
}

void Uri::ParseParameters(std::string_view text) {
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (IsParameterSeparator(text[i])) {
      std::string_view piece = text.substr(start, i - start);
      bool lone = piece.size() == 1 && IsParameterSeparator(piece.front());
      if (!piece.empty() && !lone) AddParameter(piece);
      start = i;
    } else if (i + 1 == text.size()) {
      AddParameter(text.substr(start));
    }
  }
}

void Uri::AddParameter(std::string_view piece) {
  Parameters* target = &m_query;
  if (piece.front() == '#') {
    target = &m_fragment;
    piece.remove_prefix(1);
  } else if (piece.front() == '&') {
    piece.remove_prefix(1);
  }
  // Name and value are the two parts of a cut at every "="; any other count leaves the value empty.
  size_t equals = piece.find('=');
  bool twoParts =
      equals != std::string_view::npos && piece.find('=', equals + 1) == std::string_view::npos;
  target->emplace_back(std::string(piece.substr(0, equals)),
                       twoParts ? std::string(piece.substr(equals + 1)) : std::string());
}

bool IsValidUrlText(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (kUrlCharacterTable.entries[c]) continue;
    if (c == '%' && i + 2 < text.size() && IsHexDigit(text[i + 1]) && IsHexDigit(text[i + 2])) {
      i += 2;
      continue;
    }
    return false;
  }
  return true;
}

std::vector<std::string> Split(std::string_view text, std::string_view separator) {
  std::vector<std::string> pieces;
  if (separator.empty()) {
    pieces.emplace_back(text);
    return pieces;
  }
  size_t start = 0;
  for (size_t found = text.find(separator); found != std::string_view::npos;
       found = text.find(separator, start)) {
    pieces.emplace_back(text.substr(start, found - start));
    start = found + separator.size();
  }
  pieces.emplace_back(text.substr(start));
  return pieces;
}

void RemoveTrailingSlash(std::string& text) {
  if (!text.empty() && text.back() == '/') text.pop_back();
}

std::string RemoveTrailingSlash(std::string_view text) {
  std::string copy(text);
  RemoveTrailingSlash(copy);
  return copy;
}

}  // namespace Network
