#include "gumbo_query/nesting_scan.h"

#include <gumbo.h>

#include <algorithm>
#include <array>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace GumboQuery {
namespace {

enum TagFlag : uint32_t {
  kVoid = 1 << 0,
  kIgnored = 1 << 1,     // html, head, body: never opened again, end tags close nothing
  kSpecial = 1 << 2,     // stops the search of an open li, dd or dt and of a plain end tag
  kScope = 1 << 3,       // bounds every scope
  kClosesP = 1 << 4,     // the start tag closes a p in button scope
  kBlock = 1 << 5,       // the end tag closes the element in scope, through special ones
  kFormatting = 1 << 6,  // reopened by gumbo until closed by its own end tag
  kMarker = 1 << 7,      // bounds the reopening of formatting elements
  kBreakout = 1 << 8,    // leaves svg or math content
  kImpliedEnd = 1 << 9,
  kRawText = 1 << 10,  // raw text or RCDATA content
  kTablePart = 1 << 11,
  kHeading = 1 << 12,
  kReopens = 1 << 13,  // a special start tag before which gumbo reopens formatting elements
};

using TagFlags = std::array<uint32_t, GUMBO_TAG_LAST + 1>;

const TagFlags& Flags() {
  static const TagFlags flags = [] {
    TagFlags table{};
    auto set = [&table](uint32_t flag, std::initializer_list<const char*> names) {
      for (const char* name : names) table[gumbo_tag_enum(name)] |= flag;
    };
    set(kVoid, {"area",  "base", "basefont", "bgsound", "br",    "col",     "embed",
                "frame", "hr",   "image",    "img",     "input", "isindex", "keygen",
                "link",  "meta", "param",    "source",  "track", "wbr"});
    set(kIgnored, {"html", "head", "body", "frameset"});
    set(kScope,
        {"applet", "caption", "html", "table", "td", "th", "marquee", "object", "template"});
    set(kMarker, {"applet", "caption", "td", "th", "marquee", "object", "template"});
    set(kFormatting, {"a", "b", "big", "code", "em", "font", "i", "nobr", "s", "small", "strike",
                      "strong", "tt", "u"});
    set(kClosesP | kBlock,
        {"address", "article", "aside", "blockquote", "center",     "details", "dialog",
         "dir",     "div",     "dl",    "fieldset",   "figcaption", "figure",  "footer",
         "header",  "hgroup",  "main",  "menu",       "nav",        "ol",      "section",
         "summary", "ul",      "pre",   "listing"});
    set(kClosesP, {"p", "form", "plaintext", "hr", "xmp", "li", "dd", "dt", "h1", "h2", "h3", "h4",
                   "h5", "h6"});
    set(kBlock, {"applet", "marquee", "object", "button"});
    set(kHeading, {"h1", "h2", "h3", "h4", "h5", "h6"});
    set(kRawText, {"script", "style", "xmp", "iframe", "noembed", "noframes", "textarea", "title",
                   "plaintext"});
    set(kBreakout,
        {"b",      "big",  "blockquote", "body",  "br",   "center", "code",    "dd",   "div",
         "dl",     "dt",   "em",         "embed", "h1",   "h2",     "h3",      "h4",   "h5",
         "h6",     "head", "hr",         "i",     "img",  "li",     "listing", "menu", "meta",
         "nobr",   "ol",   "p",          "pre",   "ruby", "s",      "small",   "span", "strong",
         "strike", "sub",  "sup",        "table", "tt",   "u",      "ul",      "var"});
    set(kImpliedEnd, {"dd", "dt", "li", "option", "optgroup", "p", "rb", "rp", "rt", "rtc"});
    set(kTablePart, {"caption", "col", "colgroup", "tbody", "td", "tfoot", "th", "thead", "tr"});
    // Every element of gumbo's special category, and some more: stopping early errs deep.
    for (uint32_t& flag : table) {
      if (flag & (kVoid | kIgnored | kScope | kClosesP | kBlock | kRawText | kTablePart)) {
        flag |= kSpecial;
      }
    }
    set(kSpecial, {"noscript", "select", "template"});
    set(kReopens, {"applet", "marquee", "object", "area", "br", "embed", "img", "image", "keygen",
                   "wbr", "input", "select", "button", "xmp", "noscript"});
    table[GUMBO_TAG_UNKNOWN] = 0;
    return table;
  }();
  return flags;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }
bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsLower(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (Lower(text[i]) != lower[i]) return false;
  }
  return true;
}

// Resolves the character references that can spell an encoding name: numeric ones, "&sol;"
// and "&plus;". Others stay as written; they cannot match a name.
std::string Unescape(std::string_view value) {
  std::string out;
  for (size_t i = 0; i < value.size();) {
    std::string_view rest = value.substr(i);
    if (rest.substr(0, 5) == "&sol;" || rest.substr(0, 6) == "&plus;") {
      out += rest[1] == 's' ? '/' : '+';
      i += rest[1] == 's' ? 5 : 6;
      continue;
    }
    if (rest.substr(0, 2) != "&#") {
      out += value[i++];
      continue;
    }
    size_t j = 2;
    bool hex = rest.size() > 2 && Lower(rest[2]) == 'x';
    if (hex) ++j;
    uint32_t code = 0;
    size_t digits = j;
    for (; j < rest.size() && code < 0x110000; ++j) {
      char d = Lower(rest[j]);
      if (d >= '0' && d <= '9') {
        code = code * (hex ? 16 : 10) + static_cast<uint32_t>(d - '0');
      } else if (hex && d >= 'a' && d <= 'f') {
        code = code * 16 + static_cast<uint32_t>(d - 'a' + 10);
      } else {
        break;
      }
    }
    if (j == digits || code == 0 || code > 0x7f) {
      out += value[i++];
      continue;
    }
    out += static_cast<char>(code);
    i += j + (j < rest.size() && rest[j] == ';' ? 1 : 0);
  }
  return out;
}

enum class Space : uint8_t { kHtml, kSvg, kMath };

struct Tag {
  std::string_view name;
  std::string_view attributes;  // the text between the name and the closing >
  GumboTag tag = GUMBO_TAG_UNKNOWN;
  uint32_t flags = 0;
  bool self_closing = false;
  bool html_encoding = false;  // an encoding attribute naming html
  bool font_breakout = false;  // a color, face or size attribute
  uint64_t attribute_count = 0;
};

// kSpecial: the search of a plain end tag, stopped by any special element; kFormatting: that of
// a formatting end tag, stopped by those and by the scope's bounds. kNone: no bound.
enum class Scope : uint8_t { kDefault, kButton, kList, kTable, kSpecial, kFormatting, kNone };

GumboTag TagEnum(std::string_view name) {
  char lower[16];
  if (name.empty() || name.size() > sizeof(lower)) return GUMBO_TAG_UNKNOWN;
  for (size_t i = 0; i < name.size(); ++i) lower[i] = Lower(name[i]);
  return gumbo_tagn_enum(lower, static_cast<unsigned int>(name.size()));
}

// A tag gumbo inserts without a token.
Tag TagOf(GumboTag tag) {
  Tag implied;
  implied.name = gumbo_normalized_tagname(tag);
  implied.tag = tag;
  implied.flags = Flags()[tag];
  return implied;
}

// One open element of the model's stack.
struct Entry {
  GumboTag tag;
  std::string_view name;
  Space space;
  bool html_children;  // an integration point: children follow the html rules
  bool listed;         // a formatting element on gumbo's list of active formatting elements
  bool select_in_table;
  uint64_t identity;  // formatting elements: tag and attributes, as written
  size_t floor;       // detached formatting elements below the nearest marker
  uint64_t serial;    // names the entry for gumbo's form element pointer
};

class Scanner {
 public:
  Scanner(std::string_view html, const NestingLimits& limits) : html_(html), limits_(limits) {}
  NestingEstimate Run();

 private:
  bool Over() const {
    return estimate_.max_depth > limits_.max_depth || estimate_.work > limits_.max_work ||
           estimate_.max_attributes > limits_.max_attributes;
  }
  uint64_t Depth() const { return stack_.size() + detached_.size(); }
  void Account(uint64_t extra = 0);

  // The model's stack of open elements and list of formatting elements to reopen.
  void Push(const Tag& tag, Space space);
  void PopTo(size_t index, bool closed_by_own_end = false);
  bool TopIs(GumboTag tag) const;
  void PopIf(GumboTag tag);
  // The nearest open html element that `matches` accepts, below none that `stops` accepts.
  template <typename Matches, typename Stops>
  int64_t Find(Matches matches, Stops stops) const;
  int64_t FindInScope(GumboTag tag, Scope scope) const;
  bool PopToInScope(GumboTag tag, Scope scope);
  int64_t OpenSelect() const;
  int64_t TableContext() const;
  // Whether gumbo's insertion mode is one of the table's, which makes a select "in table".
  void ResetMode();
  void CloseSelect(size_t index);
  void Reconstruct();
  bool TemplateOpen() const;
  // gumbo drops a form start tag while its form element pointer names a form, outside
  // templates. After an adoption agency the model does not follow, its stack may lack clones
  // gumbo opened: it then keeps every form open as it comes.
  bool FormPointerApplies() const { return !adopted_ && !TemplateOpen(); }
  void FormEnd();

  // Tree construction, one token at a time.
  bool HtmlRules(const Tag& tag) const;
  void Text();
  void StartTag(const Tag& tag);
  bool HtmlStartTag(const Tag& tag);
  void TableStartTag(const Tag& tag);
  void EndTag(const Tag& tag);
  void HtmlEndTag(const Tag& tag);
  void FormattingEnd(GumboTag tag);

  // Tokenizer.
  bool ReadTag(size_t from, Tag* tag);
  void SkipPast(std::string_view end);
  void SkipComment();
  void SkipRawText(const Tag& tag);
  bool IsTagOf(size_t at, std::string_view lower_name) const;
  void SkipScript();

  std::string_view html_;
  const NestingLimits& limits_;
  size_t pos_ = 0;
  std::vector<Entry> stack_;
  std::vector<Entry> detached_;
  bool table_mode_ = false;
  bool foreign_context_ = false;
  bool adopted_ = false;  // a formatting end tag met a special element above its element
  uint64_t serials_ = 0;
  uint64_t form_ = 0;  // gumbo's form element pointer: the serial of the last form, 0 for none
  NestingEstimate estimate_;
};

void Scanner::Account(uint64_t extra) {
  uint64_t depth = Depth() + extra;
  if (depth > estimate_.max_depth) estimate_.max_depth = depth;
}

bool Scanner::HtmlRules(const Tag& tag) const {
  if (stack_.empty() || stack_.back().space == Space::kHtml) return true;
  const Entry& top = stack_.back();
  if (top.tag == GUMBO_TAG_ANNOTATION_XML && tag.tag == GUMBO_TAG_SVG) return true;
  if (top.space == Space::kMath && top.html_children && top.tag != GUMBO_TAG_ANNOTATION_XML) {
    return tag.tag != GUMBO_TAG_MGLYPH && tag.tag != GUMBO_TAG_MALIGNMARK;
  }
  return top.html_children;
}

void Scanner::Push(const Tag& tag, Space space) {
  Entry entry{tag.tag, tag.name, space, false, false, false, 0, 0, ++serials_};
  entry.floor = stack_.empty() ? 0 : stack_.back().floor;
  if (space == Space::kSvg) {
    entry.html_children = EqualsLower(tag.name, "foreignobject") || EqualsLower(tag.name, "desc") ||
                          EqualsLower(tag.name, "title");
  } else if (space == Space::kMath) {
    entry.html_children = tag.tag == GUMBO_TAG_MI || tag.tag == GUMBO_TAG_MO ||
                          tag.tag == GUMBO_TAG_MN || tag.tag == GUMBO_TAG_MS ||
                          tag.tag == GUMBO_TAG_MTEXT ||
                          (tag.tag == GUMBO_TAG_ANNOTATION_XML && tag.html_encoding);
  } else if (tag.flags & kMarker) {
    entry.floor = detached_.size();
  } else if (tag.flags & kFormatting) {
    entry.listed = true;
    entry.identity = std::hash<std::string_view>()(tag.attributes) * 31 + tag.tag;
    // Noah's ark: a fourth identical element after the last marker drops the earliest.
    int identical = 0;
    size_t below = stack_.size();
    while (below > 0 && !(stack_[below - 1].space == Space::kHtml &&
                          (Flags()[stack_[below - 1].tag] & kMarker))) {
      --below;
    }
    for (size_t i = below; i < stack_.size(); ++i) {
      if (stack_[i].listed && stack_[i].identity == entry.identity) ++identical;
    }
    for (size_t i = entry.floor; i < detached_.size(); ++i) {
      if (detached_[i].identity == entry.identity) ++identical;
    }
    estimate_.work += stack_.size() - below + detached_.size() - entry.floor;
    for (size_t i = entry.floor; identical >= 3 && i < detached_.size(); ++i) {
      if (detached_[i].identity != entry.identity) continue;
      detached_.erase(detached_.begin() + static_cast<std::ptrdiff_t>(i));
      identical = 0;
    }
    for (size_t i = below; identical >= 3 && i < stack_.size(); ++i) {
      if (stack_[i].listed && stack_[i].identity == entry.identity) {
        stack_[i].listed = false;
        identical = 0;
      }
    }
  } else if (tag.tag == GUMBO_TAG_SELECT) {
    entry.select_in_table = table_mode_;
  }
  if (space == Space::kHtml && ((tag.flags & kTablePart) || tag.tag == GUMBO_TAG_TABLE)) {
    table_mode_ = true;
    foreign_context_ = false;
  }
  stack_.push_back(entry);
  Account();
}

// Formatting elements popped without their end tag join the list in the order they were
// opened, the order gumbo reopens them in.
void Scanner::PopTo(size_t index, bool closed_by_own_end) {
  size_t first = detached_.size();
  while (stack_.size() > index) {
    Entry entry = stack_.back();
    stack_.pop_back();
    ++estimate_.work;
    bool own = closed_by_own_end && stack_.size() == index;
    if (entry.space != Space::kHtml) continue;
    if (Flags()[entry.tag] & kMarker) {
      if (detached_.size() > entry.floor) detached_.resize(entry.floor);
      first = std::min(first, detached_.size());
    } else if (entry.listed && !own) {
      detached_.push_back(entry);
    }
  }
  std::reverse(detached_.begin() + static_cast<std::ptrdiff_t>(first), detached_.end());
}

template <typename Matches, typename Stops>
int64_t Scanner::Find(Matches matches, Stops stops) const {
  for (size_t i = stack_.size(); i > 0; --i) {
    const Entry& entry = stack_[i - 1];
    if (entry.space == Space::kHtml && matches(entry)) return static_cast<int64_t>(i - 1);
    if (stops(entry)) return -1;
  }
  return -1;
}

// Of foreign elements, only integration points and annotation-xml bound a scope, and the
// installed gumbo leaves an svg title out of its special elements.
bool Bounds(const Entry& entry, Scope scope) {
  if (scope == Scope::kNone) return false;
  if (entry.space != Space::kHtml) {
    if (scope == Scope::kTable) return false;
    if (entry.space == Space::kMath && entry.tag == GUMBO_TAG_ANNOTATION_XML) return true;
    return entry.html_children && !(scope == Scope::kSpecial && entry.space == Space::kSvg &&
                                    entry.tag == GUMBO_TAG_TITLE);
  }
  if (scope == Scope::kTable) {
    return entry.tag == GUMBO_TAG_HTML || entry.tag == GUMBO_TAG_TABLE ||
           entry.tag == GUMBO_TAG_TEMPLATE;
  }
  if (scope == Scope::kSpecial || scope == Scope::kFormatting) return Flags()[entry.tag] & kSpecial;
  return (Flags()[entry.tag] & kScope) ||
         (scope == Scope::kButton && entry.tag == GUMBO_TAG_BUTTON) ||
         (scope == Scope::kList && (entry.tag == GUMBO_TAG_OL || entry.tag == GUMBO_TAG_UL));
}

int64_t Scanner::FindInScope(GumboTag tag, Scope scope) const {
  return Find([tag](const Entry& e) { return e.tag == tag; },
              [scope](const Entry& e) { return Bounds(e, scope); });
}

bool Scanner::PopToInScope(GumboTag tag, Scope scope) {
  int64_t at = FindInScope(tag, scope);
  if (at >= 0) PopTo(static_cast<size_t>(at), true);
  return at >= 0;
}

void Scanner::Reconstruct() {
  size_t floor = stack_.empty() ? 0 : stack_.back().floor;
  if (detached_.size() <= floor) return;
  std::vector<Entry> reopened(detached_.begin() + static_cast<std::ptrdiff_t>(floor),
                              detached_.end());
  detached_.resize(floor);
  for (Entry& entry : reopened) {
    entry.floor = floor;
    stack_.push_back(entry);
  }
  Account();
}

// The nearest open table, section, row, cell, caption, column group or template: html ones,
// or of any namespace after gumbo last worked out its insertion mode by tag alone.
int64_t Scanner::TableContext() const {
  for (size_t i = stack_.size(); i > 0; --i) {
    const Entry& entry = stack_[i - 1];
    if (entry.space != Space::kHtml && !foreign_context_) continue;
    if ((Flags()[entry.tag] & kTablePart) || entry.tag == GUMBO_TAG_TABLE ||
        entry.tag == GUMBO_TAG_TEMPLATE) {
      return static_cast<int64_t>(i - 1);
    }
  }
  return -1;
}

// gumbo works out its insertion mode again from the open elements, by tag alone.
void Scanner::ResetMode() {
  foreign_context_ = true;
  int64_t context = TableContext();
  table_mode_ = context >= 0 && stack_[static_cast<size_t>(context)].tag != GUMBO_TAG_TEMPLATE;
  foreign_context_ = context >= 0 && stack_[static_cast<size_t>(context)].space != Space::kHtml;
}

void Scanner::CloseSelect(size_t index) {
  PopTo(index);
  ResetMode();
}

int64_t Scanner::OpenSelect() const {
  return Find([](const Entry& e) { return e.tag == GUMBO_TAG_SELECT; },
              [](const Entry& e) {
                return e.space != Space::kHtml ||
                       (e.tag != GUMBO_TAG_OPTION && e.tag != GUMBO_TAG_OPTGROUP);
              });
}

bool Scanner::TopIs(GumboTag tag) const {
  return !stack_.empty() && stack_.back().space == Space::kHtml && stack_.back().tag == tag;
}

void Scanner::PopIf(GumboTag tag) {
  if (TopIs(tag)) PopTo(stack_.size() - 1);
}

bool Scanner::TemplateOpen() const {
  for (const Entry& entry : stack_) {
    if (entry.space == Space::kHtml && entry.tag == GUMBO_TAG_TEMPLATE) return true;
  }
  return false;
}

// Outside a template the end tag closes the form the pointer names and clears the pointer;
// within one it closes the nearest form. The form leaves the model only when nothing but
// elements with implied end tags is above it; otherwise gumbo takes it out of its stack but not
// out of the tree, and the model keeps it and what is above it.
void Scanner::FormEnd() {
  if (adopted_) return;
  int64_t at = -1;
  if (TemplateOpen()) {
    at = FindInScope(GUMBO_TAG_FORM, Scope::kDefault);
  } else {
    const uint64_t form = form_;
    form_ = 0;
    if (form == 0) return;
    at = Find([form](const Entry& e) { return e.serial == form; },
              [](const Entry& e) { return Bounds(e, Scope::kDefault); });
  }
  if (at < 0) return;
  const size_t index = static_cast<size_t>(at);
  for (size_t i = index + 1; i < stack_.size(); ++i) {
    if (stack_[i].space != Space::kHtml || !(Flags()[stack_[i].tag] & kImpliedEnd)) return;
  }
  PopTo(index, true);
}

void Scanner::Text() {
  if (stack_.empty() || (stack_.back().space == Space::kHtml && OpenSelect() < 0) ||
      stack_.back().html_children) {
    Reconstruct();
  }
}

void Scanner::StartTag(const Tag& tag) {
  if (tag.attribute_count > estimate_.max_attributes) {
    estimate_.max_attributes = tag.attribute_count;
  }
  if (!HtmlRules(tag)) {
    if (!(tag.flags & kBreakout) && !(tag.tag == GUMBO_TAG_FONT && tag.font_breakout)) {
      if (tag.self_closing) {
        Account(1);
      } else {
        Push(tag, stack_.back().space);
      }
      return;
    }
    while (!stack_.empty() && stack_.back().space != Space::kHtml && !stack_.back().html_children) {
      PopTo(stack_.size() - 1);
    }
  }
  if (HtmlStartTag(tag)) SkipRawText(tag);
}

// Returns whether raw text follows.
bool Scanner::HtmlStartTag(const Tag& tag) {
  const GumboTag t = tag.tag;
  const uint32_t flags = tag.flags;
  if (flags & kIgnored) return false;
  int64_t select = OpenSelect();
  if (select >= 0) {
    if (t == GUMBO_TAG_OPTION || t == GUMBO_TAG_OPTGROUP) {
      PopIf(GUMBO_TAG_OPTION);
      if (t == GUMBO_TAG_OPTGROUP) PopIf(GUMBO_TAG_OPTGROUP);
      Push(tag, Space::kHtml);
      return false;
    }
    bool table_markup = (flags & kTablePart) || t == GUMBO_TAG_TABLE;
    if (t == GUMBO_TAG_SELECT || t == GUMBO_TAG_INPUT || t == GUMBO_TAG_KEYGEN ||
        t == GUMBO_TAG_TEXTAREA || (table_markup && stack_[select].select_in_table)) {
      CloseSelect(static_cast<size_t>(select));
      if (t == GUMBO_TAG_SELECT) return false;
    } else if (t != GUMBO_TAG_SCRIPT && t != GUMBO_TAG_TEMPLATE) {
      return false;
    }
  }
  if ((flags & kTablePart) || t == GUMBO_TAG_TABLE) {
    TableStartTag(tag);
    return false;
  }
  if (t == GUMBO_TAG_FORM) {
    if (FormPointerApplies() && form_ != 0) return false;
    int64_t context = TableContext();
    GumboTag around = context >= 0 ? stack_[static_cast<size_t>(context)].tag : GUMBO_TAG_HTML;
    if (around != GUMBO_TAG_HTML && around != GUMBO_TAG_TEMPLATE && around != GUMBO_TAG_TD &&
        around != GUMBO_TAG_TH && around != GUMBO_TAG_CAPTION) {
      // Among table rows a form is closed at once; the pointer names it all the same.
      Account(1);
      if (FormPointerApplies()) form_ = ++serials_;
      return false;
    }
  }
  if (t == GUMBO_TAG_LI || t == GUMBO_TAG_DD || t == GUMBO_TAG_DT) {
    int64_t open = Find(
        [t](const Entry& e) {
          return t == GUMBO_TAG_LI ? e.tag == GUMBO_TAG_LI
                                   : (e.tag == GUMBO_TAG_DD || e.tag == GUMBO_TAG_DT);
        },
        [](const Entry& e) {
          return Bounds(e, Scope::kSpecial) && e.tag != GUMBO_TAG_ADDRESS &&
                 e.tag != GUMBO_TAG_DIV && e.tag != GUMBO_TAG_P;
        });
    if (open >= 0) PopTo(static_cast<size_t>(open));
  }
  if (flags & kClosesP) PopToInScope(GUMBO_TAG_P, Scope::kButton);
  if ((flags & kHeading) && !stack_.empty() && stack_.back().space == Space::kHtml &&
      (Flags()[stack_.back().tag] & kHeading)) {
    PopTo(stack_.size() - 1);
  }
  if (t == GUMBO_TAG_OPTION || t == GUMBO_TAG_OPTGROUP) PopIf(GUMBO_TAG_OPTION);
  if (t == GUMBO_TAG_BUTTON) PopToInScope(GUMBO_TAG_BUTTON, Scope::kDefault);
  if (t == GUMBO_TAG_RB || t == GUMBO_TAG_RTC || t == GUMBO_TAG_RP || t == GUMBO_TAG_RT) {
    if (FindInScope(GUMBO_TAG_RUBY, Scope::kDefault) >= 0) {
      bool keep_rtc = t == GUMBO_TAG_RP || t == GUMBO_TAG_RT;
      while (!stack_.empty() && stack_.back().space == Space::kHtml &&
             (Flags()[stack_.back().tag] & kImpliedEnd) &&
             !(keep_rtc && stack_.back().tag == GUMBO_TAG_RTC)) {
        PopTo(stack_.size() - 1);
      }
    }
  }
  // An a start tag closes an open a as its end tag would, until the page has gone through the
  // part of gumbo's adoption agency the estimate does not follow; then an open a stays open.
  if (t == GUMBO_TAG_A && !adopted_) FormattingEnd(GUMBO_TAG_A);
  if (!(flags & kSpecial) || (flags & kReopens)) Reconstruct();
  if (t == GUMBO_TAG_SVG || t == GUMBO_TAG_MATH) {
    if (tag.self_closing) {
      Account(1);
    } else {
      Push(tag, t == GUMBO_TAG_SVG ? Space::kSvg : Space::kMath);
    }
    return false;
  }
  if (flags & (kVoid | kRawText)) {
    Account(1);
    return (flags & kRawText) != 0;
  }
  Push(tag, Space::kHtml);
  if (t == GUMBO_TAG_FORM && FormPointerApplies()) form_ = stack_.back().serial;
  return false;
}

// Table markup goes where the nearest open table, section, row, cell or caption puts it.
void Scanner::TableStartTag(const Tag& tag) {
  const GumboTag t = tag.tag;
  const int wanted = t == GUMBO_TAG_TR ? 1 : (t == GUMBO_TAG_TD || t == GUMBO_TAG_TH) ? 2 : 0;
  for (;;) {
    int64_t at = TableContext();
    if (at < 0) {
      if (t == GUMBO_TAG_TABLE) Push(tag, Space::kHtml);
      return;  // other table markup outside a table is dropped
    }
    const size_t index = static_cast<size_t>(at);
    const GumboTag context = stack_[index].tag;
    // gumbo may take a foreign element of a table tag's name for the context; it then drops
    // the tag or errs in ways the estimate does not follow: keep everything open.
    if (stack_[index].space != Space::kHtml) {
      if (t == GUMBO_TAG_TABLE) Push(tag, Space::kHtml);
      return;
    }
    if (context == GUMBO_TAG_TEMPLATE) {  // template content takes table markup as it comes
      if (tag.flags & kVoid) {
        Account(1);
      } else {
        Push(tag, Space::kHtml);
      }
      return;
    }
    if (context == GUMBO_TAG_TD || context == GUMBO_TAG_TH || context == GUMBO_TAG_CAPTION) {
      if (t == GUMBO_TAG_TABLE) {
        Push(tag, Space::kHtml);
        return;
      }
      PopTo(index);
      continue;
    }
    if (t == GUMBO_TAG_TABLE) {  // closes the open table, then opens a new one
      if (!PopToInScope(GUMBO_TAG_TABLE, Scope::kTable)) return;
      ResetMode();
      continue;
    }
    int level = context == GUMBO_TAG_TR ? 2 : context == GUMBO_TAG_TABLE ? 0 : 1;
    if (context == GUMBO_TAG_COLGROUP || level > wanted) {
      PopTo(index);
      continue;
    }
    PopTo(index + 1);
    for (++level; level <= wanted; ++level) {
      Push(level == 1 ? TagOf(GUMBO_TAG_TBODY) : TagOf(GUMBO_TAG_TR), Space::kHtml);
    }
    Push(t == GUMBO_TAG_COL ? TagOf(GUMBO_TAG_COLGROUP) : tag, Space::kHtml);
    return;
  }
}

void Scanner::EndTag(const Tag& tag) {
  if (stack_.empty() || stack_.back().space == Space::kHtml) {
    HtmlEndTag(tag);
    return;
  }
  // gumbo compares a foreign end tag as written, up to the >, with the open foreign elements'
  // names; at the first html element it takes the html rules.
  for (size_t i = stack_.size(); i > 0 && stack_[i - 1].space != Space::kHtml; --i) {
    const Entry& entry = stack_[i - 1];
    if (tag.attributes.empty() && entry.name.size() == tag.name.size()) {
      bool same = true;
      for (size_t k = 0; k < tag.name.size() && same; ++k) {
        same = Lower(entry.name[k]) == Lower(tag.name[k]);
      }
      if (same) {
        PopTo(i - 1);
        return;
      }
    }
  }
  HtmlEndTag(tag);
}

void Scanner::HtmlEndTag(const Tag& tag) {
  const GumboTag t = tag.tag;
  const uint32_t flags = tag.flags;
  if (flags & kIgnored) return;
  int64_t select = OpenSelect();
  if (select >= 0 && t != GUMBO_TAG_TEMPLATE) {
    if (t == GUMBO_TAG_OPTGROUP && TopIs(GUMBO_TAG_OPTION) && stack_.size() >= 2 &&
        stack_[stack_.size() - 2].tag == GUMBO_TAG_OPTGROUP) {
      PopTo(stack_.size() - 2);
    } else if (t == GUMBO_TAG_OPTION || t == GUMBO_TAG_OPTGROUP) {
      PopIf(t);
    } else if (t == GUMBO_TAG_SELECT) {
      CloseSelect(static_cast<size_t>(select));
    } else if (((flags & kTablePart) || t == GUMBO_TAG_TABLE) && t != GUMBO_TAG_COL &&
               t != GUMBO_TAG_COLGROUP && stack_[select].select_in_table &&
               FindInScope(t, Scope::kTable) >= 0) {
      CloseSelect(static_cast<size_t>(select));
      HtmlEndTag(tag);
    }
    return;
  }
  if (t == GUMBO_TAG_BR) {  // taken for a br start tag, which reopens formatting elements
    Reconstruct();
    Account(1);
  } else if (t == GUMBO_TAG_TEMPLATE) {
    if (PopToInScope(t, Scope::kNone)) ResetMode();
  } else if (t == GUMBO_TAG_COLGROUP) {
    PopIf(t);
  } else if ((flags & kTablePart) || t == GUMBO_TAG_TABLE) {
    if (PopToInScope(t, Scope::kTable)) ResetMode();
  } else if (t == GUMBO_TAG_FORM) {
    FormEnd();
  } else if (t == GUMBO_TAG_P) {
    if (!PopToInScope(t, Scope::kButton)) Account(1);
  } else if (t == GUMBO_TAG_LI) {
    PopToInScope(t, Scope::kList);
  } else if (t == GUMBO_TAG_DD || t == GUMBO_TAG_DT || (flags & kBlock)) {
    PopToInScope(t, Scope::kDefault);
  } else if (flags & kHeading) {
    int64_t heading = Find([](const Entry& e) { return (Flags()[e.tag] & kHeading) != 0; },
                           [](const Entry& e) { return Bounds(e, Scope::kDefault); });
    if (heading >= 0) PopTo(static_cast<size_t>(heading));
  } else if (flags & kFormatting) {
    FormattingEnd(t);
  } else {
    PopToInScope(t, Scope::kSpecial);
  }
}

// A formatting end tag with only ordinary elements above its element closes them all; with a
// special one in between (gumbo's adoption agency) the estimate keeps everything open.
void Scanner::FormattingEnd(GumboTag t) {
  if (PopToInScope(t, Scope::kFormatting)) return;
  for (const Entry& entry : stack_) {
    if (entry.space == Space::kHtml && entry.tag == t) {
      adopted_ = true;
      return;
    }
  }
  size_t floor = stack_.empty() ? 0 : stack_.back().floor;
  for (size_t i = detached_.size(); i > floor; --i) {
    if (detached_[i - 1].tag == t) {
      detached_.erase(detached_.begin() + static_cast<std::ptrdiff_t>(i - 1));
      return;
    }
  }
}

bool Scanner::ReadTag(size_t from, Tag* tag) {
  const size_t n = html_.size();
  size_t i = from;
  while (i < n && !IsSpace(html_[i]) && html_[i] != '/' && html_[i] != '>') ++i;
  tag->name = html_.substr(from, i - from);
  tag->tag = TagEnum(tag->name);
  tag->flags = Flags()[tag->tag];
  const size_t attributes = i;
  while (i < n && html_[i] != '>') {
    char c = html_[i];
    if (IsSpace(c) || c == '/') {
      tag->self_closing = c == '/' && i + 1 < n && html_[i + 1] == '>';
      ++i;
      continue;
    }
    tag->self_closing = false;
    ++tag->attribute_count;
    size_t name_start = i++;  // a leading "=" belongs to the name
    while (i < n && !IsSpace(html_[i]) && html_[i] != '/' && html_[i] != '>' && html_[i] != '=') {
      ++i;
    }
    std::string_view name = html_.substr(name_start, i - name_start);
    size_t j = i;
    while (j < n && IsSpace(html_[j])) ++j;
    if (j >= n || html_[j] != '=') continue;
    for (++j; j < n && IsSpace(html_[j]);) ++j;
    size_t value_start = j;
    if (j < n && (html_[j] == '"' || html_[j] == '\'')) {
      size_t close = html_.find(html_[j], j + 1);
      if (close == std::string_view::npos) return false;
      value_start = j + 1;
      i = close + 1;
      j = close;
    } else {
      while (j < n && !IsSpace(html_[j]) && html_[j] != '>') ++j;
      i = j;
    }
    std::string_view value = html_.substr(value_start, j - value_start);
    if (EqualsLower(name, "encoding")) {
      std::string encoding = Unescape(value);
      tag->html_encoding =
          EqualsLower(encoding, "text/html") || EqualsLower(encoding, "application/xhtml+xml");
    }
    tag->font_breakout = tag->font_breakout || EqualsLower(name, "color") ||
                         EqualsLower(name, "face") || EqualsLower(name, "size");
  }
  if (i >= n) return false;
  tag->attributes = html_.substr(attributes, i - attributes);
  pos_ = i + 1;
  return true;
}

void Scanner::SkipPast(std::string_view end) {
  size_t at = html_.find(end, pos_);
  pos_ = at == std::string_view::npos ? html_.size() : at + end.size();
}

// After "<!--": "-->" or "--!>" ends the comment, and so does a ">" right after "<!--" or
// "<!---".
void Scanner::SkipComment() {
  pos_ += 4;
  std::string_view rest = html_.substr(pos_);
  if (rest.substr(0, 1) == ">" || rest.substr(0, 2) == "->") {
    pos_ += rest[0] == '>' ? 1 : 2;
    return;
  }
  // One forward search: looking for each ending over the whole rest would cost a page of many
  // comments its size squared.
  for (size_t at = rest.find("--"); at != std::string_view::npos; at = rest.find("--", at + 1)) {
    if (rest.compare(at + 2, 1, ">") == 0) {
      pos_ += at + 3;
      return;
    }
    if (rest.compare(at + 2, 2, "!>") == 0) {
      pos_ += at + 4;
      return;
    }
  }
  pos_ = html_.size();
}

// Whether an end or start tag named `lower_name` starts at `at` (just after "<" or "</").
bool Scanner::IsTagOf(size_t at, std::string_view lower_name) const {
  if (at + lower_name.size() >= html_.size()) return false;
  if (!EqualsLower(html_.substr(at, lower_name.size()), lower_name)) return false;
  char next = html_[at + lower_name.size()];
  return IsSpace(next) || next == '/' || next == '>';
}

// Moves to the end tag that closes raw text or RCDATA content (or to the end of the page).
void Scanner::SkipRawText(const Tag& tag) {
  if (tag.tag == GUMBO_TAG_PLAINTEXT) {
    pos_ = html_.size();
  } else if (tag.tag == GUMBO_TAG_SCRIPT) {
    SkipScript();
  } else {
    std::string_view name = gumbo_normalized_tagname(tag.tag);
    size_t at = html_.find("</", pos_);
    while (at != std::string_view::npos && !IsTagOf(at + 2, name)) at = html_.find("</", at + 2);
    pos_ = at == std::string_view::npos ? html_.size() : at;
  }
  // The end tag closes the element the model never opened.
  Tag end;
  if (pos_ >= html_.size() || !ReadTag(pos_ + 2, &end)) pos_ = html_.size();
}

// Script data with its escaped ("<!--") and double-escaped ("<!--<script>") states.
void Scanner::SkipScript() {
  enum { kData, kEscaped, kDoubleEscaped } state = kData;
  const size_t n = html_.size();
  for (size_t i = pos_; i < n; ++i) {
    if (html_[i] == '-' && html_.compare(i, 3, "-->") == 0) {
      if (state != kData) state = kData;
      i += 2;
    } else if (html_[i] != '<') {
      continue;
    } else if (state == kData && html_.compare(i, 4, "<!--") == 0) {
      state = kEscaped;
      i += 1;  // "<!-->" ends the escape at once
    } else if (html_.compare(i, 2, "</") == 0 && IsTagOf(i + 2, "script")) {
      if (state != kDoubleEscaped) {
        pos_ = i;
        return;
      }
      state = kEscaped;
    } else if (state == kEscaped && IsTagOf(i + 1, "script")) {
      state = kDoubleEscaped;
    }
  }
  pos_ = n;
}

NestingEstimate Scanner::Run() {
  const size_t n = html_.size();
  while (pos_ < n && !Over()) {
    size_t lt = html_.find('<', pos_);
    if (lt != pos_) Text();
    if (lt == std::string_view::npos) break;
    pos_ = lt;
    std::string_view rest = html_.substr(lt, 9);
    if (rest.substr(0, 4) == "<!--") {
      SkipComment();
    } else if (rest == "<![CDATA[" && !stack_.empty() && stack_.back().space != Space::kHtml) {
      SkipPast("]]>");
    } else if (rest.size() > 1 && (rest[1] == '!' || rest[1] == '?')) {
      SkipPast(">");
    } else if (rest.size() > 2 && rest[1] == '/' && IsAlpha(rest[2])) {
      Tag tag;
      if (!ReadTag(lt + 2, &tag)) break;  // gumbo drops a tag cut by the end of the page
      estimate_.work += Depth() + 1;
      EndTag(tag);
    } else if (rest.size() > 1 && rest[1] == '/') {
      pos_ = lt + 2;
      if (rest.size() > 2) SkipPast(">");  // "</>" is dropped, "</ ..." is a comment
    } else if (rest.size() > 1 && IsAlpha(rest[1])) {
      Tag tag;
      if (!ReadTag(lt + 1, &tag)) break;
      estimate_.work += Depth() + 1;
      StartTag(tag);
    } else {
      pos_ = lt + 1;
      Text();
    }
  }
  return estimate_;
}

}  // namespace

NestingEstimate EstimateNesting(std::string_view html, const NestingLimits& limits) {
  return Scanner(html, limits).Run();
}

}  // namespace GumboQuery
