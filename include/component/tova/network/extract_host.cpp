#include "tova/network/extract_host.h"

#include <cstdint>
#include <cstring>

#include "tova/network/split_host_port.h"
#include "tova/rtl/text.h"

namespace tova {
namespace network {
namespace {

char ToLowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Case-insensitive comparison with a lower-case ASCII word.
bool EqualsNoCase(TextRange text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (size_t i = 0; i < lower.size(); ++i) {
    if (ToLowerAscii(text.begin[i]) != lower[i]) return false;
  }
  return true;
}

// A letter, then only letters, digits, '+', '-' and '.'.
bool IsWellFormedScheme(TextRange scheme) {
  if (scheme.empty() || !IsAlpha(*scheme.begin)) return false;
  for (const char* p = scheme.begin + 1; p != scheme.end; ++p) {
    const char c = *p;
    if (!IsAlpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

// A set of bytes for the searches below.
class ByteSet {
 public:
  constexpr explicit ByteSet(const char* members) {
    for (; *members != '\0'; ++members) {
      const unsigned char c = static_cast<unsigned char>(*members);
      bits_[c >> 6] |= uint64_t{1} << (c & 63);
    }
  }
  constexpr bool Has(char c) const {
    const unsigned char u = static_cast<unsigned char>(c);
    return (bits_[u >> 6] >> (u & 63)) & 1;
  }

 private:
  uint64_t bits_[4] = {};
};

constexpr ByteSet kSchemeEnd(":?/@#");
constexpr ByteSet kAuthorityEnd("/?#");
// Browsers end the authority of the special schemes at a "\" as well.
constexpr ByteSet kSpecialAuthorityEnd("/?#\\");
constexpr ByteSet kSlashes("/\\");

// The schemes other than file that browsers read with "\" as "/".
bool IsSpecialScheme(TextRange scheme) {
  for (std::string_view special : {"http", "https", "ws", "wss", "ftp"}) {
    if (EqualsNoCase(scheme, special)) return true;
  }
  return false;
}

const char* FindFirstOf(const char* p, const char* end, const ByteSet& set) {
  while (p != end && !set.Has(*p)) ++p;
  return p;
}

const char* SkipAll(const char* p, const char* end, const ByteSet& set) {
  while (p != end && set.Has(*p)) ++p;
  return p;
}

// Authority from `a` up to the first '/', '?' or '#' (or '\' when `special`): user
// information, then host and port.
std::string_view ParseAuthority(const char* a, const char* end, bool has_scheme,
                                bool special = false) {
  const char* const z = FindFirstOf(a, end, special ? kSpecialAuthorityEnd : kAuthorityEnd);
  TextRange user;
  const char* host_start = a;
  for (const char* w = a; w != z; ++w) {
    if (*w != '@') continue;
    const TextRange part(host_start, w);
    const void* colon = part.empty() ? nullptr : std::memchr(part.begin, ':', part.size());
    if (colon != nullptr) {
      user = TextRange(part.begin, static_cast<const char*>(colon));
      if (user.empty() && static_cast<const char*>(colon) + 1 != w) {
        throw UrlSyntaxError("URL string can not contain password without a user name");
      }
    } else {
      user = part;
    }
    host_start = w + 1;
  }

  TextRange host(host_start, host_start);
  TextRange port;
  SplitHostPort(TextRange(host_start, z), has_scheme, host, port);
  if (host.empty() && !user.empty()) {
    throw UrlSyntaxError(
        "URL string con not contain user information without a host name or address");
  }
  return host.view();
}

std::string_view AuthorityAfterScheme(const char* a, const char* end, bool special) {
  if (a == end) {
    throw UrlSyntaxError("No authority information or path present after URL scheme");
  }
  return ParseAuthority(a, end, true, special);
}

}  // namespace

std::string_view ExtractHost(const char* url, size_t length) {
  const char* b = url;
  const char* const e = url + length;
  const std::string_view none(b, 0);
  if (b == e) return none;
  if (e - b >= 4 && ToLowerAscii(b[0]) == 'u' && ToLowerAscii(b[1]) == 'r' &&
      ToLowerAscii(b[2]) == 'l' && b[3] == ':') {
    b += 4;
    if (b == e) return std::string_view(b, 0);
  }

  const char* const c = FindFirstOf(b, e, kSchemeEnd);
  if (c == e || *c != ':') return ParseAuthority(b, e, false);

  const TextRange scheme(b, c);
  const char* const r = c + 1;
  if (EqualsNoCase(scheme, "mailto") || EqualsNoCase(scheme, "blob")) return none;
  // As in browsers, "/" and "\" are alike after a special scheme: the authority of a file URL
  // follows exactly two of them, that of the others any run of them, none included.
  if (EqualsNoCase(scheme, "file")) {
    const char* p = SkipAll(r, e, kSlashes);
    return p - r == 2 ? AuthorityAfterScheme(p, e, true) : none;
  }
  if (IsSpecialScheme(scheme)) return AuthorityAfterScheme(SkipAll(r, e, kSlashes), e, true);
  if (e - r >= 2 && r[0] == '/' && r[1] == '/') return AuthorityAfterScheme(r + 2, e, false);

  // Without "//" the colon may separate a host from a port or a user from a password.
  const char* const d = FindFirstOf(r, e, kSchemeEnd);
  const bool digits_only = text::FindFirstNonDigit(r, d) == d;
  if ((d != e && *d == '@') || ((d == e || *d == '/') && digits_only)) {
    return ParseAuthority(b, e, false);
  }
  if (IsWellFormedScheme(scheme)) return none;
  return ParseAuthority(b, e, false);
}

}  // namespace network
}  // namespace tova
