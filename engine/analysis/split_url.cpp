#include "engine/analysis/split_url.h"

#include <algorithm>
#include <cstring>

#include "tova/network/split_host_port.h"
#include "tova/network/url_syntax_error.h"
#include "tova/rtl/text.h"

namespace phishing {
namespace analysis {
namespace {

using tova::network::TextRange;
using tova::network::UrlSyntaxError;

constexpr char kSpecialBytes[] = ":?/@#";

const char* FindSpecial(const char* from, const char* end) {
  return std::find_first_of(from, end, kSpecialBytes, kSpecialBytes + 5);
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// ASCII letters in either case; `lower` is lower case.
bool SchemeIs(TextRange candidate, const char* lower) {
  const size_t length = std::strlen(lower);
  if (candidate.size() != length) return false;
  for (size_t i = 0; i < length; ++i) {
    if (Lower(candidate.begin[i]) != lower[i]) return false;
  }
  return true;
}

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

bool LooksLikeScheme(TextRange candidate) {
  if (candidate.empty() || !IsAsciiLetter(*candidate.begin)) return false;
  return std::all_of(candidate.begin + 1, candidate.end, [](char c) {
    return IsAsciiLetter(c) || IsAsciiDigit(c) || c == '+' || c == '-' || c == '.';
  });
}

// The schemes whose URLs browsers read with "\" as "/" (file has its own branch).
bool IsSpecialScheme(TextRange candidate) {
  for (const char* name : {"http", "https", "ws", "wss", "ftp"}) {
    if (SchemeIs(candidate, name)) return true;
  }
  return false;
}

bool IsSlash(char c, bool backslashToo) { return c == '/' || (backslashToo && c == '\\'); }

[[noreturn]] void ThrowNoAuthority() {
  throw UrlSyntaxError("No authority information or path present after URL scheme");
}

void SplitPath(const char* p, const char* e, UrlParts& parts) {
  const char* q = std::find(p, e, '?');
  const char* h = std::find(p, e, '#');
  parts.path = TextRange(p, std::min(q, h));
  if (q < h) parts.query = TextRange(q + 1, h);
  if (h != e) parts.fragment = TextRange(h + 1, e);
}

// User information, host and port from `a`; then the path part after the authority.
void SplitAuthority(const char* a, const char* e, bool backslashEnds, UrlParts& parts) {
  const char* z = a;
  while (z != e && *z != '?' && *z != '#' && !IsSlash(*z, backslashEnds)) ++z;

  // The user information is everything before the last '@', as the URL record reads it; the
  // user name ends at its first ':', and an earlier '@' belongs to the password (or the user
  // name): "a:b@c@h" is user "a", password "b@c", host "h".
  const char* hostStart = z;
  while (hostStart != a && hostStart[-1] != '@') --hostStart;
  if (hostStart != a) {
    const char* at = hostStart - 1;
    const char* colon = std::find(a, at, ':');
    parts.user = TextRange(a, colon);
    if (colon != at) {
      if (parts.user.empty()) {
        throw UrlSyntaxError("URL string can not contain password without a user name");
      }
      parts.password = TextRange(colon + 1, at);
    }
  }

  tova::network::SplitHostPort(TextRange(hostStart, z), parts);
  if (parts.host.empty() && !parts.user.empty()) {
    throw UrlSyntaxError(
        "URL string con not contain user information without a host name or address");
  }
  if (z == e) return;
  SplitPath(IsSlash(*z, backslashEnds) ? z + 1 : z, e, parts);
}

// "file:" and the slashes after it decide between an authority and a bare path.
void SplitFileUrl(const char* c, const char* e, UrlParts& parts) {
  const char* after = c + 1;
  const char* run = after;
  while (run != e && IsSlash(*run, true)) ++run;
  const size_t slashes = static_cast<size_t>(run - after);
  const bool onlySlashes = run == e;
  if (slashes == 2) {
    if (onlySlashes) ThrowNoAuthority();
    SplitAuthority(after + 2, e, true, parts);
  } else if (slashes > 3) {
    SplitPath(after + 2, e, parts);
  } else if (!onlySlashes) {
    SplitPath(run, e, parts);
  }
}

// A special scheme: any run of "/" and "\" separates it from the authority.
void SplitSpecialUrl(const char* c, const char* e, UrlParts& parts) {
  const char* a = c + 1;
  while (a != e && IsSlash(*a, true)) ++a;
  if (a == e) ThrowNoAuthority();
  SplitAuthority(a, e, true, parts);
}

}  // namespace

std::string_view StripUrlPrefix(std::string_view text) {
  if (text.size() > 3 && Lower(text[0]) == 'u' && Lower(text[1]) == 'r' && Lower(text[2]) == 'l' &&
      text[3] == ':') {
    text.remove_prefix(4);
  }
  return text;
}

UrlParts SplitUrl(std::string_view text) {
  const char* b = text.data();
  const char* e = b + text.size();
  UrlParts parts;
  const char* c = FindSpecial(b, e);
  if (c == e || *c != ':') {
    SplitAuthority(b, e, false, parts);
    return parts;
  }
  const TextRange candidate(b, c);
  if (SchemeIs(candidate, "mailto") || SchemeIs(candidate, "blob")) {
    parts.scheme = candidate;
    SplitPath(c + 1, e, parts);
    return parts;
  }
  if (SchemeIs(candidate, "file")) {
    parts.scheme = candidate;
    SplitFileUrl(c, e, parts);
    return parts;
  }
  if (IsSpecialScheme(candidate)) {
    parts.scheme = candidate;
    SplitSpecialUrl(c, e, parts);
    return parts;
  }
  if (e - c > 2 && c[1] == '/' && c[2] == '/') {
    parts.scheme = candidate;
    if (c + 3 == e) ThrowNoAuthority();
    SplitAuthority(c + 3, e, false, parts);
    return parts;
  }
  const char* d = FindSpecial(c + 1, e);
  const bool hostWithPort = (d == e || *d == '/') && tova::text::FindFirstNonDigit(c + 1, d) == d;
  if ((d != e && *d == '@') || hostWithPort || !LooksLikeScheme(candidate)) {
    SplitAuthority(b, e, false, parts);
    return parts;
  }
  parts.scheme = candidate;
  SplitPath(c + 1, e, parts);
  return parts;
}

}  // namespace analysis
}  // namespace phishing
