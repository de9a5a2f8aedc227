#include "gumbo_query/nesting_scan.h"

#include <gumbo.h>

#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>
#include <vector>

namespace GumboQuery {
namespace {

enum TagFlag : uint32_t {
  kVoid = 1 << 0,
  kIgnored = 1 << 1,  // html, head, body: never nest, end tags pop nothing
  kSpecial = 1 << 2,
  kScope = 1 << 3,
  kButtonScope = 1 << 4,
  kListScope = 1 << 5,
  kTableScope = 1 << 6,
  kLiBarrier = 1 << 7,  // special elements that stop the search of an open li, dd or dt
  kMarker = 1 << 8,
  kFormatting = 1 << 9,
  kClosesP = 1 << 10,
  kRawText = 1 << 11,
  kBreakout = 1 << 12,   // leaves svg or math content
  kTablePart = 1 << 13,  // needs a table context, else ignored
  kHeading = 1 << 15,
  kNoReconstruct = 1 << 16,  // a start tag before which gumbo does not reopen formatting
};

using TagFlags = std::array<uint32_t, GUMBO_TAG_LAST + 1>;

const TagFlags& Flags() {
  static const TagFlags flags = [] {
    TagFlags table{};
    auto set = [&table](std::initializer_list<const char*> names, uint32_t flag) {
      for (const char* name : names) {
        // gumbo parses a name it does not know (such as dialog) as any unknown element.
        GumboTag tag = gumbo_tag_enum(name);
        if (tag != GUMBO_TAG_UNKNOWN) table[tag] |= flag;
      }
    };
    set({"area", "base", "basefont", "bgsound", "br", "col", "embed", "frame", "hr", "image",
         "img", "input", "isindex", "keygen", "link", "meta", "param", "source", "track", "wbr"},
        kVoid);
    set({"html", "head", "body"}, kIgnored);
    set({"address", "applet", "area", "article", "aside", "base", "basefont", "bgsound",
         "blockquote", "body", "br", "button", "caption", "center", "col", "colgroup", "dd",
         "details", "dir", "div", "dl", "dt", "embed", "fieldset", "figcaption", "figure",
         "footer", "form", "frame", "frameset", "h1", "h2", "h3", "h4", "h5", "h6", "head",
         "header", "hgroup", "hr", "html", "iframe", "img", "input", "isindex", "keygen", "li",
         "link", "listing", "main", "marquee", "menu", "meta", "nav", "noembed", "noframes",
         "noscript", "object", "ol", "p", "param", "plaintext", "pre", "script", "section",
         "select", "source", "style", "summary", "table", "tbody", "td", "template", "textarea",
         "tfoot", "th", "thead", "title", "tr", "track", "ul", "wbr", "xmp", "mi", "mo", "mn",
         "ms", "mtext", "annotation-xml", "foreignobject", "desc"},
        kSpecial);
    set({"applet", "caption", "html", "table", "td", "th", "marquee", "object", "template",
         "mi", "mo", "mn", "ms", "mtext", "annotation-xml", "foreignobject", "desc"},
        kScope);
    set({"button"}, kButtonScope);
    set({"ol", "ul"}, kListScope);
    set({"html", "table", "template"}, kTableScope);
    set({"applet", "caption", "td", "th", "marquee", "object", "template"}, kMarker);
    set({"a", "b", "big", "code", "em", "font", "i", "nobr", "s", "small", "strike", "strong",
         "tt", "u"},
        kFormatting);
    // A table closes a p only in no-quirks mode; the model keeps the p.
    set({"address", "article", "aside", "blockquote", "center", "details", "dialog", "dir",
         "div", "dl", "fieldset", "figcaption", "figure", "footer", "header", "hgroup", "main",
         "menu", "nav", "ol", "p", "section", "summary", "ul", "h1", "h2", "h3", "h4", "h5", "h6",
         "pre", "listing", "form", "plaintext", "hr", "xmp", "li", "dd", "dt"},
        kClosesP);
    set({"script", "style", "xmp", "iframe", "noembed", "noframes", "textarea", "title",
         "plaintext"},
        kRawText);
    set({"b", "big", "blockquote", "body", "br", "center", "code", "dd", "div", "dl", "dt",
         "em", "embed", "h1", "h2", "h3", "h4", "h5", "h6", "head", "hr", "i", "img", "li",
         "listing", "menu", "meta", "nobr", "ol", "p", "pre", "ruby", "s", "small", "span",
         "strong", "strike", "sub", "sup", "table", "tt", "u", "ul", "var"},
        kBreakout);
    set({"caption", "col", "colgroup", "tbody", "td", "tfoot", "th", "thead", "tr"}, kTablePart);
    set({"h1", "h2", "h3", "h4", "h5", "h6"}, kHeading);
    set({"html", "base", "basefont", "bgsound", "link", "meta", "noframes", "script", "style",
         "template", "title", "body", "frameset", "address", "article", "aside", "blockquote",
         "center", "details", "dialog", "dir", "div", "dl", "fieldset", "figcaption", "figure",
         "footer", "header", "hgroup", "main", "menu", "nav", "ol", "p", "section", "summary",
         "ul", "h1", "h2", "h3", "h4", "h5", "h6", "pre", "listing", "form", "li", "dd", "dt",
         "plaintext", "table", "param", "source", "track", "hr", "textarea", "iframe", "noembed",
         "noscript", "rb", "rtc", "rp", "rt", "caption", "col", "colgroup", "frame", "head",
         "tbody", "td", "tfoot", "th", "thead", "tr"},
        kNoReconstruct);
    for (uint32_t& flag : table) {
      if (flag & kScope) flag |= kButtonScope | kListScope;
      if ((flag & kSpecial) && !(flag & kIgnored)) flag |= kLiBarrier;
    }
    for (const char* name : {"address", "div", "p"}) table[gumbo_tag_enum(name)] &= ~kLiBarrier;
    return table;
  }();
  return flags;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }
bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The namespace of an element.
enum class Space : uint8_t { kHtml, kSvg, kMath };

// How the children of an element are parsed.
enum class Children : uint8_t {
  kHtml,        // html elements, svg foreignObject, desc and title, html annotation-xml
  kMathText,    // math mi, mo, mn, ms, mtext: html, except mglyph and malignmark
  kAnnotation,  // math annotation-xml: foreign, except svg
  kForeign,
};

// Integration points are special and bound every scope, as html scope elements do.
constexpr uint32_t kIntegrationFlags = kSpecial | kScope | kButtonScope | kListScope | kLiBarrier;

// Calls `visit(name, value)` for each attribute of a start tag's text after its name; values are
// still escaped.
template <typename Visit>
void ForEachAttribute(std::string_view text, Visit visit) {
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (IsSpace(c) || c == '/') {
      ++i;
      continue;
    }
    if (c == '>') return;
    size_t start = i++;  // a leading "=" belongs to the name
    while (i < text.size() && !IsSpace(text[i]) && text[i] != '/' && text[i] != '>' &&
           text[i] != '=') {
      ++i;
    }
    std::string_view name = text.substr(start, i - start);
    size_t j = i;
    while (j < text.size() && IsSpace(text[j])) ++j;
    std::string_view value;
    if (j < text.size() && text[j] == '=') {
      ++j;
      while (j < text.size() && IsSpace(text[j])) ++j;
      if (j < text.size() && (text[j] == '"' || text[j] == '\'')) {
        size_t close = text.find(text[j], j + 1);
        if (close == std::string_view::npos) close = text.size();
        value = text.substr(j + 1, close - j - 1);
        j = close + 1;
      } else {
        size_t end = j;
        while (end < text.size() && !IsSpace(text[end]) && text[end] != '>') ++end;
        value = text.substr(j, end - j);
        j = end;
      }
      i = j;
    }
    visit(name, value);
  }
}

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
  size_t i = 0;
  while (i < value.size()) {
    if (value[i] != '&') {
      out += value[i++];
      continue;
    }
    if (value.compare(i, 5, "&sol;") == 0 || value.compare(i, 6, "&plus;") == 0) {
      out += value[i + 1] == 's' ? '/' : '+';
      i += value[i + 1] == 's' ? 5 : 6;
      continue;
    }
    size_t j = i + 1;
    if (j >= value.size() || value[j] != '#') {
      out += value[i++];
      continue;
    }
    ++j;
    bool hex = j < value.size() && (value[j] == 'x' || value[j] == 'X');
    if (hex) ++j;
    uint32_t code = 0;
    size_t digits = j;
    while (j < value.size()) {
      char d = Lower(value[j]);
      uint32_t digit;
      if (d >= '0' && d <= '9') {
        digit = static_cast<uint32_t>(d - '0');
      } else if (hex && d >= 'a' && d <= 'f') {
        digit = static_cast<uint32_t>(d - 'a' + 10);
      } else {
        break;
      }
      code = std::min<uint32_t>(code * (hex ? 16 : 10) + digit, 0x110000);
      ++j;
    }
    if (j == digits) {
      out += value[i++];
      continue;
    }
    if (j < value.size() && value[j] == ';') ++j;
    // Anything outside ASCII cannot match; keep a placeholder.
    out += code > 0 && code < 0x80 ? static_cast<char>(code) : '\x01';
    i = j;
  }
  return out;
}

// A math annotation-xml element whose content is html.
bool HtmlAnnotation(std::string_view attributes) {
  bool seen = false;
  bool html = false;
  ForEachAttribute(attributes, [&](std::string_view name, std::string_view value) {
    if (seen || !EqualsLower(name, "encoding")) return;  // the first one counts
    seen = true;
    std::string encoding = Unescape(value);
    html = EqualsLower(encoding, "text/html") || EqualsLower(encoding, "application/xhtml+xml");
  });
  return html;
}

// A font start tag with any of these attributes leaves svg or math content.
bool FontBreaksOut(std::string_view attributes) {
  bool out = false;
  ForEachAttribute(attributes, [&](std::string_view name, std::string_view) {
    out =
        out || EqualsLower(name, "color") || EqualsLower(name, "face") || EqualsLower(name, "size");
  });
  return out;
}

class Scanner {
 public:
  Scanner(std::string_view html, uint64_t max_depth, uint64_t max_work)
      : html_(html), max_depth_(max_depth), max_work_(max_work) {
    last_.fill(-1);
  }

  NestingEstimate Run();

 private:
  // An open element. gumbo compares elements by tag value only (all unknown tags are equal),
  // and so does the model; every heading counts as h1.
  struct Entry {
    GumboTag key;
    GumboTag tag;
    uint32_t flags;
    int32_t prev_same;      // html: index of the previous open html entry with the same key
    uint64_t identity;      // formatting elements: name and attribute text; foreign: name
    int32_t prev_name;      // foreign: index of the previous open foreign entry of that name
    Space space;
    Children children;      // how the rules parse its children
    bool foreign;           // the element is in svg or math
    bool inert;             // left the stack of open elements but still nests the tree
  };
  // A formatting element popped by another tag; gumbo reopens it at the next text or tag.
  struct Detached {
    GumboTag key;
    uint64_t identity;
    bool gone;
  };
  // Detached formatting elements since the last open marker element.
  struct Frame {
    std::vector<Detached> list;
    std::unordered_map<uint32_t, std::vector<size_t>> by_key;
    std::unordered_map<uint64_t, uint32_t> by_identity;
    uint64_t count = 0;
  };

  // Tokenizer.
  void SkipTo(char c);
  void SkipComment();
  void SkipRawText(std::string_view name);
  void SkipScriptData();
  // `at` starts "</" and `name` followed by a space, "/" or ">".
  bool IsEndTagOf(size_t at, std::string_view name) const;
  // The letters from `from` spell "script" and a space, "/" or ">" follows; `end` is past them.
  bool IsScriptWord(size_t from, size_t* end) const;
  void SkipCdata();
  std::string_view ReadName();
  // Past the tag's ">"; false at the end of the text (gumbo drops such a tag).
  bool SkipTagRest(bool* self_closing);
  static uint64_t Hash(std::string_view text, uint64_t seed);

  // Tree model.
  void Text();
  void StartTag(std::string_view name, std::string_view attributes, bool self_closing);
  // `bare`: the name is followed directly by ">".
  void EndTag(std::string_view name, bool bare);
  bool SelectMode() const;
  bool SelectInTable() const;  // the open select has a table below it
  // The nearest open html table element is a table, a table section or a row, not a cell or
  // caption: foreign content there was moved out of the table by gumbo.
  bool InTableRows() const;
  // An svg or math element is open above the entry at `index`.
  bool ForeignAbove(int32_t index) const;
  // The foreign rules apply to a start tag `tag` (or to text) below the current element.
  bool ForeignRules(GumboTag tag, bool text) const;
  void Push(GumboTag tag, uint64_t identity = 0);  // by the html rules
  void Push(GumboTag tag, Space space, Children children, uint32_t flags, uint64_t identity);
  void PushForeign(GumboTag tag, Space space, std::string_view name, std::string_view attributes);
  // Pops the open html select. In a table, gumbo then takes an open svg or math element named
  // "select" for it, and table markup stops it on an assertion; the model flags that at once.
  void CloseSelect();
  void PopTop(bool detach);
  void PopTo(int32_t index);  // pops the entry at `index` and everything above it
  void PopAbove(int32_t index);
  void Detach(const Entry& entry);
  void Reconstruct();
  bool RemoveDetached(GumboTag key);
  // A new a or nobr closes the open one first.
  void CloseFormatting(GumboTag key);
  int32_t Top() const { return static_cast<int32_t>(stack_.size()) - 1; }
  static int32_t Back(const std::vector<int32_t>& v) { return v.empty() ? -1 : v.back(); }
  uint64_t Depth() const { return stack_.size() + detached_; }
  void Account();

  static GumboTag KeyOf(std::string_view name, GumboTag* tag);

  std::string_view html_;
  size_t pos_ = 0;
  uint64_t max_depth_;
  uint64_t max_work_;
  bool stop_ = false;
  NestingEstimate estimate_;

  std::vector<Entry> stack_;
  std::array<int32_t, GUMBO_TAG_LAST + 1> last_;
  std::vector<int32_t> special_, scope_, button_scope_, list_scope_, table_scope_, li_barrier_;
  std::vector<int32_t> html_entries_;  // entries that are not foreign
  std::unordered_map<uint64_t, int32_t> last_foreign_;  // name: last open foreign entry
  uint64_t detached_ = 0;
  std::vector<Frame> frames_ = std::vector<Frame>(1);
};

GumboTag Scanner::KeyOf(std::string_view name, GumboTag* tag) {
  *tag = gumbo_tagn_enum(name.data(), static_cast<unsigned int>(name.size()));
  // Any heading end tag closes the nearest open heading.
  return (Flags()[*tag] & kHeading) ? GUMBO_TAG_H1 : *tag;
}

uint64_t Scanner::Hash(std::string_view text, uint64_t seed) {
  uint64_t hash = 14695981039346656037ull ^ seed;
  for (char c : text) hash = (hash ^ static_cast<unsigned char>(Lower(c))) * 1099511628211ull;
  return hash;
}

void Scanner::Account() {
  estimate_.work += Depth();
  if (estimate_.work > max_work_) stop_ = true;
}

void Scanner::Push(GumboTag tag, uint64_t identity) {
  Push(tag, Space::kHtml, Children::kHtml, Flags()[tag], identity);
}

void Scanner::PushForeign(GumboTag tag, Space space, std::string_view name,
                          std::string_view attributes) {
  Children children = Children::kForeign;
  if (space == Space::kSvg) {
    if (tag == GUMBO_TAG_FOREIGNOBJECT || tag == GUMBO_TAG_DESC || tag == GUMBO_TAG_TITLE) {
      children = Children::kHtml;
    }
  } else if (tag == GUMBO_TAG_MI || tag == GUMBO_TAG_MO || tag == GUMBO_TAG_MN ||
             tag == GUMBO_TAG_MS || tag == GUMBO_TAG_MTEXT) {
    children = Children::kMathText;
  } else if (tag == GUMBO_TAG_ANNOTATION_XML) {
    children = HtmlAnnotation(attributes) ? Children::kHtml : Children::kAnnotation;
  }
  uint32_t flags = children == Children::kForeign ? 0 : kIntegrationFlags;
  Push(tag, space, children, flags, Hash(name, 0));
}

void Scanner::Push(GumboTag tag, Space space, Children children, uint32_t flags,
                   uint64_t identity) {
  bool foreign = space != Space::kHtml;
  GumboTag key = (Flags()[tag] & kHeading) ? GUMBO_TAG_H1 : tag;
  int32_t index = static_cast<int32_t>(stack_.size());
  // Tag lookups of the html rules see only html elements; foreign ones are found by name.
  int32_t prev_same = -1;
  int32_t prev_name = -1;
  if (foreign) {
    auto named = last_foreign_.emplace(identity, -1).first;
    prev_name = named->second;
    named->second = index;
  } else {
    prev_same = last_[key];
    last_[key] = index;
    html_entries_.push_back(index);
  }
  stack_.push_back(
      Entry{key, tag, flags, prev_same, identity, prev_name, space, children, foreign, false});
  if (flags & kSpecial) special_.push_back(index);
  if (flags & kScope) scope_.push_back(index);
  if (flags & kButtonScope) button_scope_.push_back(index);
  if (flags & kListScope) list_scope_.push_back(index);
  if (flags & kTableScope) table_scope_.push_back(index);
  if (flags & kLiBarrier) li_barrier_.push_back(index);
  if (flags & kMarker) frames_.emplace_back();
  if (Depth() > estimate_.max_depth) estimate_.max_depth = Depth();
  if (estimate_.max_depth > max_depth_) stop_ = true;
}

void Scanner::PopTop(bool detach) {
  int32_t index = Top();
  const Entry entry = stack_.back();
  stack_.pop_back();
  if (!entry.inert && !entry.foreign) last_[entry.key] = entry.prev_same;
  for (auto* v : {&special_, &scope_, &button_scope_, &list_scope_, &table_scope_, &li_barrier_,
                  &html_entries_}) {
    if (!v->empty() && v->back() == index) v->pop_back();
  }
  if (entry.foreign) last_foreign_[entry.identity] = entry.prev_name;
  if (entry.flags & kMarker) {
    // Closing a marker forgets the formatting elements detached after it.
    detached_ -= frames_.back().count;
    frames_.pop_back();
  } else if (detach && (entry.flags & kFormatting)) {
    Detach(entry);
  }
}

void Scanner::PopTo(int32_t index) {
  while (Top() > index) PopTop(true);
  if (Top() == index) PopTop(false);
}

void Scanner::PopAbove(int32_t index) {
  while (Top() > index) PopTop(true);
}

void Scanner::Detach(const Entry& entry) {
  // gumbo keeps at most three formatting elements with equal name and attributes.
  Frame& frame = frames_.back();
  uint32_t& same = frame.by_identity[entry.identity];
  if (same >= 3) return;
  ++same;
  frame.by_key[entry.key].push_back(frame.list.size());
  frame.list.push_back(Detached{entry.key, entry.identity, false});
  ++frame.count;
  ++detached_;
}

void Scanner::Reconstruct() {
  Frame& frame = frames_.back();
  if (frame.count == 0) return;
  std::vector<Detached> list;
  list.swap(frame.list);
  frame.by_key.clear();
  frame.by_identity.clear();
  detached_ -= frame.count;
  frame.count = 0;
  for (const Detached& detached : list) {
    if (!detached.gone) Push(detached.key, detached.identity);
  }
}

bool Scanner::RemoveDetached(GumboTag key) {
  Frame& frame = frames_.back();
  auto it = frame.by_key.find(key);
  if (it == frame.by_key.end() || it->second.empty()) return false;
  Detached& detached = frame.list[it->second.back()];
  it->second.pop_back();
  detached.gone = true;
  --frame.by_identity[detached.identity];
  --frame.count;
  --detached_;
  return true;
}

void Scanner::CloseFormatting(GumboTag key) {
  if (RemoveDetached(key)) return;
  int32_t open = last_[key];
  if (open >= 0 && !stack_[open].inert && open >= Back(special_)) PopTo(open);
}

void Scanner::CloseSelect() {
  PopTo(last_[GUMBO_TAG_SELECT]);
  auto named = last_foreign_.find(Hash("select", 0));
  if (named != last_foreign_.end() && named->second >= 0 && last_[GUMBO_TAG_TABLE] >= 0) {
    estimate_.breaks_parser = true;
  }
}

bool Scanner::SelectMode() const {
  for (int32_t i = Top(); i >= 0; --i) {
    GumboTag tag = stack_[i].tag;
    if (stack_[i].foreign) return false;  // an svg or math element named select is not one
    if (tag == GUMBO_TAG_SELECT) return true;
    if (tag != GUMBO_TAG_OPTION && tag != GUMBO_TAG_OPTGROUP) return false;
  }
  return false;
}

bool Scanner::SelectInTable() const {
  int32_t select = last_[GUMBO_TAG_SELECT];
  int32_t table = last_[GUMBO_TAG_TABLE];
  return table >= 0 && table < select && last_[GUMBO_TAG_TEMPLATE] < table;
}

bool Scanner::ForeignRules(GumboTag tag, bool text) const {
  if (stack_.empty()) return false;
  switch (stack_.back().children) {
    case Children::kHtml:
      return false;
    case Children::kMathText:
      return !text && (tag == GUMBO_TAG_MGLYPH || tag == GUMBO_TAG_MALIGNMARK);
    case Children::kAnnotation:
      return text || tag != GUMBO_TAG_SVG;
    case Children::kForeign:
      return true;
  }
  return true;
}

void Scanner::Text() {
  Account();
  if (!ForeignRules(GUMBO_TAG_UNKNOWN, true)) Reconstruct();
}

void Scanner::StartTag(std::string_view name, std::string_view attributes, bool self_closing) {
  GumboTag tag;
  GumboTag key = KeyOf(name, &tag);
  uint32_t flags = Flags()[tag];
  Account();
  // Table markup while an html select is open below an svg or math element named "select"
  // stops the installed gumbo on an assertion.
  if ((flags & kTablePart || tag == GUMBO_TAG_TABLE) && last_[GUMBO_TAG_SELECT] >= 0 &&
      last_foreign_.count(Hash("select", 0)) != 0) {
    estimate_.breaks_parser = true;
  }
  if (SelectMode()) {
    if (tag == GUMBO_TAG_OPTION || tag == GUMBO_TAG_OPTGROUP) {
      if (stack_.back().tag == GUMBO_TAG_OPTION) PopTop(false);
      if (tag == GUMBO_TAG_OPTGROUP && stack_.back().tag == GUMBO_TAG_OPTGROUP) PopTop(false);
      Push(tag);
      return;
    }
    if (tag == GUMBO_TAG_SELECT || tag == GUMBO_TAG_INPUT || tag == GUMBO_TAG_KEYGEN ||
        tag == GUMBO_TAG_TEXTAREA) {
      CloseSelect();
      if (tag == GUMBO_TAG_SELECT) return;
    } else if (SelectInTable() &&
               (tag == GUMBO_TAG_CAPTION || tag == GUMBO_TAG_TABLE || tag == GUMBO_TAG_TBODY ||
                tag == GUMBO_TAG_TFOOT || tag == GUMBO_TAG_THEAD || tag == GUMBO_TAG_TR ||
                tag == GUMBO_TAG_TD || tag == GUMBO_TAG_TH)) {
      // A select inside a table is closed by table markup, which then applies.
      CloseSelect();
    } else if (tag != GUMBO_TAG_SCRIPT && tag != GUMBO_TAG_TEMPLATE) {
      return;
    }
  }
  if (ForeignRules(tag, false)) {
    if (!(flags & kBreakout) && !(tag == GUMBO_TAG_FONT && FontBreaksOut(attributes))) {
      if (!self_closing) PushForeign(tag, stack_.back().space, name, attributes);
      return;
    }
    // Pops to an html element or an integration point, as gumbo does.
    while (!stack_.empty() && (stack_.back().children == Children::kForeign ||
                               stack_.back().children == Children::kAnnotation)) {
      PopTop(true);
    }
  }
  if (flags & kIgnored) return;
  if (tag == GUMBO_TAG_FORM && InTableRows()) {
    // Among table rows a form is inserted and closed at once; an open p stays.
    Push(tag);
    PopTop(false);
    return;
  }
  if (tag == GUMBO_TAG_A || tag == GUMBO_TAG_NOBR) CloseFormatting(key);
  if (!(flags & kNoReconstruct)) Reconstruct();
  // hr is void but still closes an open p.
  if (flags & kClosesP) {
    int32_t p = last_[GUMBO_TAG_P];
    if (p >= 0 && p >= std::max(Back(scope_), Back(button_scope_))) PopTo(p);
  }
  if (flags & kVoid) return;
  if (tag == GUMBO_TAG_SVG || tag == GUMBO_TAG_MATH) {
    if (!self_closing) {
      Push(tag, tag == GUMBO_TAG_SVG ? Space::kSvg : Space::kMath, Children::kForeign, 0,
           Hash(name, 0));
    }
    return;
  }
  if ((flags & kHeading) && !stack_.empty() && (stack_.back().flags & kHeading)) PopTop(false);
  if (tag == GUMBO_TAG_LI || tag == GUMBO_TAG_DD || tag == GUMBO_TAG_DT) {
    int32_t open = tag == GUMBO_TAG_LI
                       ? last_[GUMBO_TAG_LI]
                       : std::max(last_[GUMBO_TAG_DD], last_[GUMBO_TAG_DT]);
    if (open >= 0 && open >= Back(li_barrier_)) PopTo(open);
  }
  if ((tag == GUMBO_TAG_OPTION || tag == GUMBO_TAG_OPTGROUP) && !stack_.empty() &&
      stack_.back().tag == GUMBO_TAG_OPTION) {
    PopTop(false);
  }
  if (flags & kTablePart) {
    int32_t context = Back(table_scope_);
    if (context < 0) return;  // ignored outside tables and templates
    // With svg or math open above the table gumbo may take a foreign element of a table
    // name for its context and ignore the tag; the model keeps everything open.
    if (ForeignAbove(context)) return;
    if (stack_[context].tag == GUMBO_TAG_TABLE) {
      PopAbove(context);
      // gumbo adds the row group and the row that a cell or row needs.
      if (tag == GUMBO_TAG_TD || tag == GUMBO_TAG_TH || tag == GUMBO_TAG_TR) {
        Push(GUMBO_TAG_TBODY);
      }
      if (tag == GUMBO_TAG_TD || tag == GUMBO_TAG_TH) Push(GUMBO_TAG_TR);
    }
    if (tag == GUMBO_TAG_COL) return;
  }
  if (tag == GUMBO_TAG_RB || tag == GUMBO_TAG_RP || tag == GUMBO_TAG_RT ||
      tag == GUMBO_TAG_RTC) {
    int32_t ruby = last_[GUMBO_TAG_RUBY];
    if (ruby >= 0 && ruby >= Back(scope_)) PopAbove(ruby);
  }
  Push(tag, (flags & kFormatting) ? Hash(attributes, key) : 0);
  // An html element switches the tokenizer, also below an svg or math integration point.
  if (tag == GUMBO_TAG_PLAINTEXT) {
    pos_ = html_.size();
  } else if (tag == GUMBO_TAG_SCRIPT) {
    SkipScriptData();
  } else if (flags & kRawText) {
    SkipRawText(name);
  }
}

void Scanner::EndTag(std::string_view name, bool bare) {
  GumboTag tag;
  GumboTag key = KeyOf(name, &tag);
  uint32_t flags = Flags()[tag];
  Account();
  if (!stack_.empty() && stack_.back().foreign && bare) {
    // In svg or math an end tag closes the nearest foreign element of its exact name above
    // the html elements; else the html rules apply. gumbo matches a foreign element only when
    // nothing stands between the end tag's name and its ">".
    auto named = last_foreign_.find(Hash(name, 0));
    if (named != last_foreign_.end() && named->second > Back(html_entries_)) {
      PopTo(named->second);
      return;
    }
  }
  if (SelectMode()) {
    if (tag == GUMBO_TAG_SELECT) {
      CloseSelect();
    } else if ((tag == GUMBO_TAG_OPTION || tag == GUMBO_TAG_OPTGROUP) &&
               stack_.back().tag == tag) {
      PopTop(false);
    }
    if (tag != GUMBO_TAG_TEMPLATE) return;
  }
  if (flags & (kIgnored | kVoid)) return;
  int32_t open = last_[key];
  if (tag == GUMBO_TAG_FORM) {
    // The form leaves the stack, but what was opened inside it still nests below it.
    if (open < 0 || open < Back(scope_)) return;
    if (open == Top()) {
      PopTop(false);
    } else {
      stack_[open].inert = true;
      last_[key] = stack_[open].prev_same;
    }
    return;
  }
  int32_t barrier;
  if (tag == GUMBO_TAG_P) {
    barrier = std::max(Back(scope_), Back(button_scope_));
  } else if (tag == GUMBO_TAG_LI) {
    barrier = std::max(Back(scope_), Back(list_scope_));
  } else if (flags & kSpecial) {
    barrier = Back(scope_);
  } else {
    barrier = Back(special_);
  }
  if (open >= 0 && open >= barrier) {
    PopTo(open);
  } else if (flags & kFormatting) {
    RemoveDetached(key);
  }
}

void Scanner::SkipTo(char c) {
  size_t found = html_.find(c, pos_);
  pos_ = found == std::string_view::npos ? html_.size() : found + 1;
}

void Scanner::SkipComment() {
  if (html_.compare(pos_, 1, ">") == 0) {
    pos_ += 1;
    return;
  }
  if (html_.compare(pos_, 2, "->") == 0) {
    pos_ += 2;
    return;
  }
  size_t from = pos_;
  while (true) {
    size_t dashes = html_.find("--", from);
    if (dashes == std::string_view::npos) {
      pos_ = html_.size();
      return;
    }
    size_t j = dashes + 2;
    while (j < html_.size() && html_[j] == '-') ++j;
    if (j < html_.size() && html_[j] == '>') {
      pos_ = j + 1;
      return;
    }
    if (j + 1 < html_.size() && html_[j] == '!' && html_[j + 1] == '>') {
      pos_ = j + 2;
      return;
    }
    from = j;
  }
}

bool Scanner::IsEndTagOf(size_t at, std::string_view name) const {
  size_t end = at + 2 + name.size();
  if (end >= html_.size() || html_[at] != '<' || html_[at + 1] != '/') return false;
  for (size_t i = 0; i < name.size(); ++i) {
    if (Lower(html_[at + 2 + i]) != Lower(name[i])) return false;
  }
  char next = html_[end];
  return IsSpace(next) || next == '/' || next == '>';
}

bool Scanner::IsScriptWord(size_t from, size_t* end) const {
  size_t i = from;
  while (i < html_.size() && IsAlpha(html_[i])) ++i;
  *end = i;
  if (i >= html_.size()) return false;
  char next = html_[i];
  if (!IsSpace(next) && next != '/' && next != '>') return false;
  static constexpr std::string_view kScript = "script";
  if (i - from != kScript.size()) return false;
  for (size_t k = 0; k < kScript.size(); ++k) {
    if (Lower(html_[from + k]) != kScript[k]) return false;
  }
  return true;
}

void Scanner::SkipRawText(std::string_view name) {
  size_t from = pos_;
  while (true) {
    size_t close = html_.find("</", from);
    if (close == std::string_view::npos) {
      pos_ = html_.size();
      return;
    }
    if (IsEndTagOf(close, name)) {
      pos_ = close;  // the end tag itself is read by the main loop
      return;
    }
    from = close + 2;
  }
}

void Scanner::SkipScriptData() {
  // The tokenizer's script states: "<!--" escapes, a "<script" inside the escape
  // double-escapes until "</script", "-->" leaves the escape.
  enum State {
    kData,
    kEscaped,
    kEscapedDash,
    kEscapedDashDash,
    kDouble,
    kDoubleDash,
    kDoubleDashDash
  };
  State state = kData;
  size_t i = pos_;
  while (i < html_.size()) {
    if (state == kData) {
      size_t open = html_.find('<', i);
      if (open == std::string_view::npos) break;
      if (IsEndTagOf(open, "script")) {
        pos_ = open;  // the end tag itself is read by the main loop
        return;
      }
      if (html_.compare(open + 1, 3, "!--") == 0) {
        state = kEscapedDashDash;
        i = open + 4;
      } else {
        i = open + 1;
      }
      continue;
    }
    char c = html_[i];
    bool escaped = state == kEscaped || state == kEscapedDash || state == kEscapedDashDash;
    if (c == '<') {
      size_t end;
      if (escaped && IsEndTagOf(i, "script")) {
        pos_ = i;
        return;
      }
      if (escaped && IsScriptWord(i + 1, &end)) {
        state = kDouble;
        i = end + 1;
      } else if (!escaped && i + 1 < html_.size() && html_[i + 1] == '/' &&
                 IsScriptWord(i + 2, &end)) {
        state = kEscaped;
        i = end + 1;
      } else {
        state = escaped ? kEscaped : kDouble;
        i += 1;
      }
      continue;
    }
    ++i;
    if (c == '-') {
      if (state == kEscaped) {
        state = kEscapedDash;
      } else if (state == kEscapedDash) {
        state = kEscapedDashDash;
      } else if (state == kDouble) {
        state = kDoubleDash;
      } else if (state == kDoubleDash) {
        state = kDoubleDashDash;
      }
    } else if (c == '>' && (state == kEscapedDashDash || state == kDoubleDashDash)) {
      state = kData;
    } else {
      state = escaped ? kEscaped : kDouble;
    }
  }
  pos_ = html_.size();
}

bool Scanner::InTableRows() const {
  for (auto entry = stack_.rbegin(); entry != stack_.rend(); ++entry) {
    if (entry->space != Space::kHtml) continue;
    switch (entry->tag) {
      case GUMBO_TAG_TABLE:
      case GUMBO_TAG_TBODY:
      case GUMBO_TAG_THEAD:
      case GUMBO_TAG_TFOOT:
      case GUMBO_TAG_TR:
        return true;
      case GUMBO_TAG_TD:
      case GUMBO_TAG_TH:
      case GUMBO_TAG_CAPTION:
      case GUMBO_TAG_TEMPLATE:
      case GUMBO_TAG_HTML:
        return false;
      default:
        break;
    }
  }
  return false;
}

bool Scanner::ForeignAbove(int32_t index) const {
  auto html_above = html_entries_.end() -
                    std::upper_bound(html_entries_.begin(), html_entries_.end(), index);
  return Top() - index > html_above;
}

void Scanner::SkipCdata() {
  // Only svg and math content has CDATA sections; they end at "]]>".
  size_t end = html_.find("]]>", pos_);
  if (end != pos_) Text();
  pos_ = end == std::string_view::npos ? html_.size() : end + 3;
}

std::string_view Scanner::ReadName() {
  size_t start = pos_;
  while (pos_ < html_.size() && !IsSpace(html_[pos_]) && html_[pos_] != '/' &&
         html_[pos_] != '>') {
    ++pos_;
  }
  return html_.substr(start, pos_ - start);
}

bool Scanner::SkipTagRest(bool* self_closing) {
  *self_closing = false;
  bool have_name = false;
  while (pos_ < html_.size()) {
    char c = html_[pos_++];
    if (c == '>') return true;
    if (c == '/') {
      *self_closing = true;
      have_name = false;
      continue;
    }
    *self_closing = false;
    if (IsSpace(c)) continue;
    if (c != '=' || !have_name) {
      have_name = true;
      continue;
    }
    have_name = false;
    while (pos_ < html_.size() && IsSpace(html_[pos_])) ++pos_;
    if (pos_ >= html_.size()) return false;
    char quote = html_[pos_];
    if (quote == '"' || quote == '\'') {
      size_t close = html_.find(quote, pos_ + 1);
      if (close == std::string_view::npos) return false;
      pos_ = close + 1;
    } else {
      while (pos_ < html_.size() && !IsSpace(html_[pos_]) && html_[pos_] != '>') ++pos_;
    }
  }
  return false;
}

NestingEstimate Scanner::Run() {
  while (!stop_ && pos_ < html_.size()) {
    size_t open = html_.find('<', pos_);
    if (open != pos_) Text();
    if (open == std::string_view::npos || open + 1 >= html_.size()) break;
    pos_ = open + 1;
    char c = html_[pos_];
    if (c == '!') {
      if (html_.compare(pos_, 3, "!--") == 0) {
        pos_ += 3;
        SkipComment();
      } else if (!stack_.empty() && stack_.back().foreign &&
                 html_.compare(pos_, 8, "![CDATA[") == 0) {
        if (stack_.back().children != Children::kForeign || InTableRows()) {
          estimate_.breaks_parser = true;
        }
        pos_ += 8;
        SkipCdata();
      } else {
        SkipTo('>');
      }
    } else if (c == '?') {
      SkipTo('>');
    } else if (c == '/') {
      ++pos_;
      if (pos_ < html_.size() && IsAlpha(html_[pos_])) {
        std::string_view name = ReadName();
        const bool bare = pos_ < html_.size() && html_[pos_] == '>';
        bool self_closing;
        if (!SkipTagRest(&self_closing)) break;
        EndTag(name, bare);
      } else {
        SkipTo('>');
      }
    } else if (IsAlpha(c)) {
      std::string_view name = ReadName();
      size_t attributes = pos_;
      bool self_closing;
      if (!SkipTagRest(&self_closing)) break;
      StartTag(name, html_.substr(attributes, pos_ - attributes), self_closing);
    }
  }
  return estimate_;
}

}  // namespace

NestingEstimate EstimateNesting(std::string_view html, uint64_t max_depth, uint64_t max_work) {
  return Scanner(html, max_depth, max_work).Run();
}

}  // namespace GumboQuery
