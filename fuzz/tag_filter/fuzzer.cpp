// Any text up to the first NUL byte as a tag filter (database text), counted over a page of one
// generated element: the bytes after the NUL pick its name, its attributes and their values
// (without a NUL: <input type="password">). Only a pattern compile error or a selector parse
// error may leave ParseTagFilter, and only a pattern's match error the count (for instance
// "Regex match error: -47 match limit exceeded" of tags_regex((.+)*ta) on the password input),
// all as std::runtime_error. The count equals what a plain matcher over the parsed terms finds
// among the page's four elements (html, head and body, which the parser inserts after the
// doctype with an empty start tag and no attributes, and the generated one): a string tag term
// that is a plain tag name or "*" picks by name, a pattern by the start tag as written; each
// attribute term with a name then needs the first attribute whose name it matches, with a
// matching value when it has one.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/logical_ast/tag_filter.h"
#include "fuzz/check.h"
#include "testing/web_analysis/extractor_builder.h"
#include "web_analysis/web_data_extractor.h"

namespace {

using fuzz::Require;
using Type = TagFilter::Item::Type;

const char* const kNames[] = {"input", "a", "div", "span", "form", "img", "button", "label", "p"};
const char* const kAttributes[] = {"type", "id",      "class", "name",        "value", "onclick",
                                   "href", "data-on", "src",   "placeholder", "x"};
const char* const kValues[] = {"password", "text", "main", "", "a b", "x(y)", "Password"};
// Value bytes that need no escaping inside double quotes.
constexpr std::string_view kValueBytes =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 -_./:;=?()[]\\*+|^$<>'!#%@~{},";
constexpr size_t kMaxAttributes = 8;  // written, repeated names included

struct Element {
  std::string name;
  std::string startTag;                                         // as written; empty when inserted
  std::vector<std::pair<std::string, std::string>> attributes;  // each name once, first kept
};

class Bytes {
 public:
  explicit Bytes(std::string_view bytes) : m_bytes(bytes) {}
  bool More() const { return m_at < m_bytes.size(); }
  uint8_t Next() { return More() ? static_cast<uint8_t>(m_bytes[m_at++]) : 0; }

 private:
  std::string_view m_bytes;
  size_t m_at = 0;
};

Element Generate(std::string_view description) {
  Element element;
  Bytes bytes(description);
  element.name = kNames[bytes.Next() % std::size(kNames)];
  element.startTag = "<" + element.name;
  for (size_t written = 0; bytes.More() && written < kMaxAttributes; ++written) {
    const std::string name = kAttributes[bytes.Next() % std::size(kAttributes)];
    const uint8_t length = bytes.Next();
    std::string value;
    if (length & 0x80) {
      value = kValues[length % std::size(kValues)];
    } else {
      for (size_t i = length % 16; i > 0; --i)
        value += kValueBytes[bytes.Next() % kValueBytes.size()];
    }
    element.startTag += " " + name + "=\"" + value + "\"";
    const bool known = std::any_of(element.attributes.begin(), element.attributes.end(),
                                   [&](const auto& attribute) { return attribute.first == name; });
    if (!known) element.attributes.emplace_back(name, value);
  }
  element.startTag += ">";
  return element;
}

// A plain match of a term against a text.
bool Matches(std::string_view text, const TagFilter::Item& term) {
  if (term.GetType() == Type::String) return text == GetItemString(term);
  return GetItemRegex(term).Search(text);
}

bool IsPlainTagName(const std::string& text) {
  return !text.empty() && text[0] >= 'a' && text[0] <= 'z' &&
         std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
         });
}

bool Passes(const Element& element, const TagFilter& filter) {
  if (filter.tag.GetType() == Type::String) {
    const std::string& tag = GetItemString(filter.tag);
    if (tag != "*" && tag != element.name) return false;
  } else if (!Matches(element.startTag, filter.tag)) {
    return false;
  }
  for (const TagFilter::Attribute& term : filter.attributes) {
    if (term.name.IsNil()) continue;
    const auto found =
        std::find_if(element.attributes.begin(), element.attributes.end(),
                     [&](const auto& attribute) { return Matches(attribute.first, term.name); });
    if (found == element.attributes.end()) return false;
    if (!term.value.IsNil() && !Matches(found->second, term.value)) return false;
  }
  return true;
}

// What the plain matcher counts; nothing for a selector it does not read.
std::optional<int64_t> ReferenceCount(const TagFilter& filter, const Element& element) {
  if (filter.tag.IsNil()) return 0;
  if (filter.tag.GetType() == Type::String) {
    const std::string& tag = GetItemString(filter.tag);
    if (tag != "*" && !IsPlainTagName(tag)) return std::nullopt;
  }
  int64_t count = 0;
  for (const Element& candidate :
       {Element{"html", "", {}}, Element{"head", "", {}}, Element{"body", "", {}}, element}) {
    count += Passes(candidate, filter) ? 1 : 0;
  }
  return count;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// A pattern's compile error, or the selector parser's error with " at:" and a position; a name
// quoted in "unsupported op:" may hold a NUL (an escape such as "\0"), which ends the message's
// C text before the position.
bool IsFilterError(std::string_view what) {
  return StartsWith(what, "Regex error: ") || StartsWith(what, "Regex JIT compile error: ") ||
         StartsWith(what, "unsupported op:") || what.find(" at:") != std::string_view::npos;
}

template <typename Count>
std::optional<int64_t> CountOrMatchError(Count&& count) {
  try {
    return std::optional<int64_t>(count());
  } catch (const std::runtime_error& e) {
    Require(StartsWith(e.what(), "Regex match error: "));
    return std::nullopt;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\0');
  const std::string text(input.substr(0, split));
  TagFilter filter;
  try {
    filter = ParseTagFilter(text);
  } catch (const std::runtime_error& e) {
    Require(IsFilterError(e.what()));
    return 0;
  }
  const Element element =
      split == std::string_view::npos
          ? Element{"input", "<input type=\"password\">", {{"type", "password"}}}
          : Generate(input.substr(split + 1));
  // The doctype makes the body read as HTML and adds no element.
  const auto page = web_testing::MakeExtractor("http://e.example/",
                                               "<!DOCTYPE html>" + element.startTag, "text/html");
  const auto count = CountOrMatchError([&] { return page->CountHtmlTags(filter); });
  const auto expected = CountOrMatchError([&] { return ReferenceCount(filter, element); });
  if (count && expected) Require(*count == *expected);
  return 0;
}
