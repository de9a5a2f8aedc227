// Any bytes as a URL, parsed where they lie (a buffer of exactly their size, so a read past the
// end is caught). The parse never throws; the host is a piece of the input and its levels are its
// trimmed, non-empty labels between dots; user information and host lie in the authority; the
// parts put together again (scheme, an authority made of the user information, host and port,
// path, parameters) parse to the same host, path and parameters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/check.h"
#include "utils/uri.h"

namespace {

using fuzz::Require;

// White space of the "C" locale, the one the fuzzer runs in.
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::vector<std::string> ReferenceLabels(std::string_view name) {
  std::vector<std::string> labels;
  size_t start = 0;
  while (start <= name.size()) {
    size_t dot = name.find('.', start);
    if (dot == std::string_view::npos) dot = name.size();
    std::string_view label = name.substr(start, dot - start);
    while (!label.empty() && IsSpace(label.front())) label.remove_prefix(1);
    while (!label.empty() && IsSpace(label.back())) label.remove_suffix(1);
    if (!label.empty()) labels.emplace_back(label);
    start = dot + 1;
  }
  return labels;
}

std::string Joined(const std::vector<std::string>& labels, size_t from) {
  std::string joined;
  for (size_t i = from; i < labels.size(); ++i) {
    if (i != from) joined += '.';
    joined += labels[i];
  }
  return joined;
}

void CheckHost(const Network::DomainName& host, std::string_view text) {
  const std::string& name = host.GetName();
  Require(text.find(name) != std::string_view::npos);
  Require(name.find('\0') == std::string::npos && name.find_first_of("/?#") == std::string::npos);
  const std::vector<std::string> labels = ReferenceLabels(name);
  Require(host.GetLabels() == labels && host.GetLevelCount() == labels.size());
  // A host without blanks and empty labels has one level more than dots, and all of them are it.
  size_t dots = 0;
  for (char c : name) dots += c == '.';
  Require(labels.size() <= dots + 1);
  const bool plain = !name.empty() && name.find_first_of(" \t\n\v\f\r") == std::string::npos &&
                     name.find("..") == std::string::npos && name.front() != '.' &&
                     name.back() != '.';
  if (plain) Require(labels.size() == dots + 1 && host.GetLevel(labels.size()) == name);
  for (size_t n = 0; n <= labels.size(); ++n) {
    Require(host.GetLevel(n) == Joined(labels, labels.size() - n));
  }
  try {
    host.GetLevel(labels.size() + 1);
    std::abort();
  } catch (const std::runtime_error& e) {
    const std::string expected = "level=" + std::to_string(labels.size() + 1) + ", name=";
    Require(std::string_view(e.what()).substr(0, expected.size()) == expected);
  }
}

std::string Parameters(const Network::Parameters& query, const Network::Parameters& fragment) {
  if (query.empty() && fragment.empty()) return {};
  std::string text = "?";
  for (size_t i = 0; i < query.size(); ++i) {
    if (i != 0) text += '&';
    text += query[i].first + "=" + query[i].second;
  }
  for (const auto& [name, value] : fragment) text += "#" + name + "=" + value;
  return text;
}

// The authority put together again. A host without a dot after a scheme stands alone, as it was
// read; any other host is cut out again: user information up to the last "@" (one with a dot when
// the host has none, so that the cut is made), the port after the host. A host that opens "[" and
// has no "]" (none was there, or a NUL cut it off) gets one behind a NUL, so that no "]" of the
// port closes it.
std::string Authority(const Network::Uri& uri) {
  const std::string& name = uri.GetHost().GetName();
  const bool dotted = name.find('.') != std::string::npos;
  if (!dotted && !uri.GetScheme().empty()) return name;
  std::string authority = (dotted ? uri.GetUserInfo() : "x.") + "@" + name;
  if (name.front() == '[' && name.find(']') == std::string::npos) {
    authority += std::string_view("\0]", 2);
  }
  if (!uri.GetPort().empty()) authority += ":" + uri.GetPort();
  return authority;
}

std::string Rebuilt(const Network::Uri& uri) {
  return (uri.HasScheme() ? uri.GetScheme() + "://" : "") + Authority(uri) + uri.GetPath() +
         Parameters(uri.GetQuery(), uri.GetFragment());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Network::Uri uri(text);
  Require(uri.GetUrl() == text);
  Require(text.find(uri.GetUserInfo()) != std::string_view::npos);
  if (!uri.GetScheme().empty())
    Require(text.substr(0, uri.GetScheme().size() + 1) == uri.GetScheme() + ":");
  CheckHost(uri.GetHost(), text);
  // The authority is a piece of the record's own text; user information and host come out of it.
  const std::string_view url = uri.GetUrl();
  const std::string_view authority = uri.GetAuthority();
  Require(authority.data() >= url.data() && authority.data() + authority.size() <= url.end());
  if (!uri.GetUserInfo().empty()) {
    Require(authority.substr(0, authority.rfind('@')) == uri.GetUserInfo());
  }
  Require(authority.find(uri.GetHost().GetName()) != std::string_view::npos);

  if (!uri.GetHost().GetName().empty()) {
    const std::string again = Rebuilt(uri);
    const Network::Uri reparsed(again);
    Require(reparsed.GetHost().GetName() == uri.GetHost().GetName());
    Require(reparsed.GetPath() == uri.GetPath());
    Require(reparsed.GetQuery() == uri.GetQuery() && reparsed.GetFragment() == uri.GetFragment());
  }

  (void)Network::IsValidUrlText(text);
  (void)Network::Split(text, "://");
  return 0;
}
