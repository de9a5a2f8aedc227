#include "engine/logical_ast/tag_filter.h"

#include <cstddef>
#include <stdexcept>
#include <utility>

#include "gumbo_query/parser.h"

namespace {

using Type = TagFilter::Item::Type;

constexpr std::string_view kTags = "tags(";
constexpr std::string_view kTagsRegex = "tags_regex(";
constexpr std::string_view kAttribute = "attribute(";
constexpr std::string_view kAttributeRegex = "attribute_regex(";
constexpr std::string_view kValue = "avalue(";
constexpr std::string_view kValueRegex = "avalue_regex(";

// Finds the parenthesis that closes the argument starting at `start`: parentheses nest, and a
// backslash (toggled by each one) lets the next parenthesis through. False at the end of text.
bool ScanArgument(const std::string& text, size_t start, size_t& close) {
  size_t depth = 0;
  bool escaped = false;
  for (size_t i = start; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\') {
      escaped = !escaped;
    } else if (c == '(' || c == ')') {
      if (escaped) {
        escaped = false;
      } else if (c == '(') {
        ++depth;
      } else if (depth == 0) {
        close = i;
        return true;
      } else {
        --depth;
      }
    }
  }
  return false;
}

bool StartsAt(const std::string& text, size_t position, std::string_view keyword) {
  return text.compare(position, keyword.size(), keyword) == 0;
}

// The occurrences of one keyword, looked up at positions that never go back: each part of the
// text is searched once, however many terms the filter has.
class KeywordFinder {
 public:
  KeywordFinder(const std::string& text, std::string_view keyword)
      : m_text(text), m_keyword(keyword) {}

  // The position just after the first occurrence at or after `from`, or npos.
  size_t ArgumentFrom(size_t from) {
    if (from < m_searchedFrom || (m_found != std::string::npos && m_found < from)) {
      m_found = m_text.find(m_keyword, from);
      m_searchedFrom = from;
    }
    return m_found == std::string::npos ? m_found : m_found + m_keyword.size();
  }

 private:
  const std::string& m_text;
  std::string_view m_keyword;
  size_t m_searchedFrom = std::string::npos;  // npos: not searched yet
  size_t m_found = std::string::npos;
};

// The first of the plain and the pattern keyword at or after `from`, the plain one tried first;
// sets the argument's start and the term type.
bool FindKeyword(size_t from, KeywordFinder& plain, KeywordFinder& pattern, size_t& argument,
                 Type& type) {
  argument = plain.ArgumentFrom(from);
  type = Type::String;
  if (argument != std::string::npos) return true;
  argument = pattern.ArgumentFrom(from);
  type = Type::Regex;
  return argument != std::string::npos;
}

// A term that a '.' must follow at once, if anything follows at all: false when the next '.'
// lies further on; `dot` is the next '.' or npos.
bool DotFollows(const std::string& text, size_t position, size_t& dot) {
  dot = text.find('.', position);
  return dot == std::string::npos || dot == position;
}

TagFilter Finish(TagFilter&& filter) {
  if (filter.tag.GetType() == Type::String) {
    filter.tagSelector.reset(GumboQuery::CParser::Create(GetItemString(filter.tag)));
  }
  return std::move(filter);
}

}  // namespace

TagFilter::Item::Item(std::string text, Type type) {
  if (text.empty()) return;
  switch (type) {
    case Type::String:
      m_value = std::move(text);
      break;
    case Type::Regex:
      m_value = utils::regex::pcre2::CompileRulePattern(text, true);
      break;
    default:
      throw std::runtime_error("trying to make non empty nil TagFilter::Item: " + text);
  }
}

const std::string& GetItemString(const TagFilter::Item& item) {
  if (const auto* text = std::get_if<std::string>(&item.m_value)) return *text;
  throw std::runtime_error("invalid TagFilter::Item type: 1 expected, got " +
                           std::to_string(static_cast<unsigned>(item.GetType())));
}

const utils::regex::pcre2::Regex& GetItemRegex(const TagFilter::Item& item) {
  if (const auto* regex = std::get_if<utils::regex::pcre2::Regex>(&item.m_value)) return *regex;
  throw std::runtime_error("invalid TagFilter::Item type: 2 expected, got " +
                           std::to_string(static_cast<unsigned>(item.GetType())));
}

bool MatchItem(std::string_view text, const TagFilter::Item& term,
               utils::regex::pcre2::IRegexContext* context) {
  if (term.GetType() == Type::String) return text == GetItemString(term);
  return GetItemRegex(term).Search(text, context);
}

// Terms are looked for from just after the start of the previous name, so a term may lie inside
// an earlier term's argument, and nested terms would copy the same text again and again: a
// filter whose arguments add up to more than its whole text is refused as malformed.
TagFilter ParseTagFilter(const std::string& text) {
  size_t argument = 0;
  Type type = Type::Nil;
  size_t close = 0;
  size_t dot = 0;
  KeywordFinder tags(text, kTags);
  KeywordFinder tagsRegex(text, kTagsRegex);
  if (!FindKeyword(0, tags, tagsRegex, argument, type) || !ScanArgument(text, argument, close) ||
      !DotFollows(text, close + 1, dot)) {
    return TagFilter();
  }
  TagFilter filter;
  filter.tag = TagFilter::Item(text.substr(argument, close - argument), type);
  KeywordFinder attribute(text, kAttribute);
  KeywordFinder attributeRegex(text, kAttributeRegex);
  size_t budget = text.size();
  size_t search = close + 1;
  while (dot != std::string::npos) {
    size_t name = 0;
    Type nameType = Type::Nil;
    size_t nameClose = 0;
    if (!FindKeyword(search, attribute, attributeRegex, name, nameType) ||
        !ScanArgument(text, name, nameClose)) {
      return TagFilter();
    }
    const size_t after = nameClose + 1;
    std::string_view valueKeyword;
    Type valueType = Type::Nil;
    if (StartsAt(text, after, kValue)) {
      valueKeyword = kValue;
      valueType = Type::String;
    } else if (StartsAt(text, after, kValueRegex)) {
      valueKeyword = kValueRegex;
      valueType = Type::Regex;
    }
    const size_t value = after + valueKeyword.size();
    size_t valueClose = value;
    if (!valueKeyword.empty() && ScanArgument(text, value, valueClose)) {
      if (!DotFollows(text, valueClose + 1, dot)) return TagFilter();
    } else {
      valueType = Type::Nil;  // none, or one whose argument never closes
      if (!DotFollows(text, after, dot)) return TagFilter();
    }
    const size_t spent = (nameClose - name) + (valueClose - value);
    if (spent > budget) return TagFilter();
    budget -= spent;
    TagFilter::Attribute term;
    term.name = TagFilter::Item(text.substr(name, nameClose - name), nameType);
    if (valueType != Type::Nil) {
      term.value = TagFilter::Item(text.substr(value, valueClose - value), valueType);
    }
    filter.attributes.push_back(std::move(term));
    search = name + 1;
  }
  return Finish(std::move(filter));
}
