// TagFilter: a filter over the elements of an HTML page, parsed from the input item name of a
// count feature, e.g. 'tags(input).attribute(type)avalue(password)': a tag term chooses elements
// (a CSS selector, or a pattern searched in the start tag), attribute terms keep those that carry
// a matching attribute (a name and an optional value, each a plain text or a pattern).
// ParseTagFilter is lenient: a text that is no filter gives the empty filter (nil tag). Parsed
// filters are only read afterwards and may be matched from several threads at once.
#ifndef ENGINE_LOGICAL_AST_TAG_FILTER_H_
#define ENGINE_LOGICAL_AST_TAG_FILTER_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "gumbo_query/selector.h"
#include "utils/regex/regex.h"

struct TagFilter {
  // One term: nothing, a text, or a compiled pattern. Move-only.
  class Item {
   public:
    enum class Type : uint8_t { Nil = 0, String = 1, Regex = 2 };

    Item() = default;
    // An empty text gives a nil item. A Regex text is compiled as a rule pattern (machine code
    // on) and throws the wrapper's error when it does not compile; a Nil type with a text throws
    // std::runtime_error "trying to make non empty nil TagFilter::Item: <text>".
    Item(std::string text, Type type);
    Item(Item&&) noexcept = default;
    Item& operator=(Item&&) noexcept = default;
    Item(const Item&) = delete;
    Item& operator=(const Item&) = delete;

    Type GetType() const { return static_cast<Type>(m_value.index()); }
    bool IsNil() const { return GetType() == Type::Nil; }

   private:
    friend const std::string& GetItemString(const Item& item);
    friend const utils::regex::pcre2::Regex& GetItemRegex(const Item& item);

    // The alternatives' indices are the type numbers.
    std::variant<std::monostate, std::string, utils::regex::pcre2::Regex> m_value;
  };

  struct Attribute {
    Item name;   // nil: the term is ignored
    Item value;  // nil: any value
  };

  Item tag;
  std::vector<Attribute> attributes;
  // The parsed selector of a string tag term (set by ParseTagFilter), so that counting on a page
  // does not parse the selector text again.
  GumboQuery::SelectorPtr tagSelector;
};

// Parses one input item name in time linear in its length. A filter whose term arguments add up
// to more than its text (terms nested in each other's names) gives the empty filter. Throws only
// when a pattern term does not compile or a string tag term is no CSS selector (the selector
// parser's error, ending in " at:" and the position).
TagFilter ParseTagFilter(const std::string& text);

// The held text or pattern; throws std::runtime_error
// "invalid TagFilter::Item type: <expected> expected, got <actual>" for an item of another type.
const std::string& GetItemString(const TagFilter::Item& item);
const utils::regex::pcre2::Regex& GetItemRegex(const TagFilter::Item& item);

// A string term must equal the text; any other term is searched in it as a pattern, with the
// given match resources (none: the search makes its own). Errors as GetItemRegex and the search.
bool MatchItem(std::string_view text, const TagFilter::Item& term,
               utils::regex::pcre2::IRegexContext* context = nullptr);

#endif  // ENGINE_LOGICAL_AST_TAG_FILTER_H_
