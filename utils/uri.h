// Network::Uri: the module's parsed form of a URL (page URLs, URLs taken apart by matchers and
// rule features). The parser is lenient and never fails; it does no percent-decoding and no
// case folding. Network::DomainName splits a host into labels. Plain values, one thread each.
#ifndef UTILS_URI_H_
#define UTILS_URI_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Network {

class DomainName {
 public:
  DomainName() = default;

  // Sets the name to the NUL-terminated text and recomputes the labels.
  void SetName(const char* name);
  void SetName(std::string&& name);
  const std::string& GetName() const { return m_name; }
  const std::vector<std::string>& GetLabels() const { return m_labels; }
  size_t GetLevelCount() const { return m_labels.size(); }
  // The last n labels joined with "."; throws std::runtime_error "level=<n>, name=<name>" when
  // fewer labels exist.
  std::string GetLevel(size_t n) const;

 private:
  std::vector<std::string> m_labels;
  std::string m_name;
};

using Parameters = std::vector<std::pair<std::string, std::string>>;

class Uri {
 public:
  Uri() = default;
  // Parses the text where it lies (only its `size()` bytes are read) and keeps a copy of it.
  explicit Uri(std::string_view text);

  // Throws std::runtime_error "Invalid url (hex): <hex of text>" unless IsValidUrlText(text).
  static Uri ParseChecked(const std::string& text);

  const std::string& GetScheme() const { return m_scheme; }
  const std::string& GetPort() const { return m_port; }
  const std::string& GetPath() const { return m_path; }
  const Parameters& GetQuery() const { return m_query; }
  const DomainName& GetHost() const { return m_host; }
  bool HasScheme() const { return m_hasScheme; }
  const std::string& GetUserInfo() const { return m_userInfo; }
  const Parameters& GetFragment() const { return m_fragment; }
  const std::string& GetUrl() const { return m_url; }
  // The text of GetUrl() where the parse looked for an authority: after the scheme and its
  // separator (or from the start) up to the first "/", "?" or "#", and "\" too for the special
  // schemes. Also given when the parse read that text as a path (without a scheme and without a
  // ".", or with a leading "."); empty for blob URLs and file URLs without an authority.
  std::string_view GetAuthority() const {
    return std::string_view(m_url).substr(m_authorityBegin, m_authorityEnd - m_authorityBegin);
  }

 private:
  void Parse(std::string_view text);
  // How the rest of a URL begins: with an authority that ends at "/", "?" or "#"; with one that
  // also ends at "\" (the schemes browsers read that way); or with no authority at all.
  enum class Authority { kPlain, kSpecial, kNone };
  // Parses the text from `start` on, where the authority (if any) begins.
  void ParseRest(std::string_view text, size_t start, Authority authority = Authority::kPlain);
  // Returns the length of the authority: the text of `rest` before its end.
  size_t ParseAuthority(std::string_view rest, Authority authority, std::string& queryText);
  void SplitAuthority(std::string_view authority, std::string& host);
  void ParseParameters(std::string_view queryText);
  void AddParameter(std::string_view piece);

  std::string m_scheme;
  std::string m_port;
  std::string m_path;
  Parameters m_query;
  DomainName m_host;
  bool m_hasScheme = false;
  std::string m_userInfo;
  Parameters m_fragment;
  std::string m_url;
  size_t m_authorityBegin = 0;  // GetAuthority(), as positions in m_url
  size_t m_authorityEnd = 0;
};

// True when every byte is a URL character (RFC 3986 unreserved or reserved) or a "%" followed
// by two hexadecimal digits. Empty text is valid.
bool IsValidUrlText(std::string_view text);

// Cuts at every occurrence of the separator; keeps every piece, empty ones included; no
// trimming. An empty text gives one empty piece.
std::vector<std::string> Split(std::string_view text, std::string_view separator);

// Removes one trailing "/".
void RemoveTrailingSlash(std::string& text);
std::string RemoveTrailingSlash(std::string_view text);

}  // namespace Network

#endif  // UTILS_URI_H_
