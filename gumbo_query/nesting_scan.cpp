#include "gumbo_query/nesting_scan.h"

#include <algorithm>
#include <array>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include "gumbo_query/tag_names.h"

namespace GumboQuery {
namespace {

// What gumbo's clone of a formatting element it reopens costs it, in stack steps, and what a
// pop costs the model (with its journal and its take-back).
constexpr uint64_t kReopenCost = 64;
constexpr uint64_t kPopEffort = 16;

enum TagFlag : uint32_t {
  kVoid = 1 << 0,
  kIgnored = 1 << 1,     // html, head, body: never opened again, end tags close nothing
  kSpecial = 1 << 2,     // stops the search of an open li, dd or dt and of a plain end tag
  kScope = 1 << 3,       // bounds every scope
  kClosesP = 1 << 4,     // the start tag closes a p in button scope
  kBlock = 1 << 5,       // the end tag closes the element in scope, through special ones
  kFormatting = 1 << 6,  // on gumbo's list of formatting elements
  kMarker = 1 << 7,      // bounds the reopening of formatting elements
  kBreakout = 1 << 8,    // leaves svg or math content
  kImpliedEnd = 1 << 9,
  kRawText = 1 << 10,  // raw text or RCDATA content
  kTablePart = 1 << 11,
  kHeading = 1 << 12,
  kReopens = 1 << 13,  // a special start tag before which gumbo reopens formatting elements
  kContent = 1 << 14,  // read by the page items: kept up to one level below the cap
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
    set(kClosesP, {"p", "form", "isindex", "plaintext", "hr", "xmp", "li", "dd", "dt", "h1", "h2",
                   "h3", "h4", "h5", "h6"});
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
    // Elements that cannot nest in themselves, so that padding made of them stays shallow.
    set(kContent, {"a", "button", "form", "option", "select"});
    table[GUMBO_TAG_UNKNOWN] = 0;
    return table;
  }();
  return flags;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }
bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The bytes that end a tag's name (kEndsName), an attribute's name (with "=") and an unquoted
// value (spaces and ">"), one table lookup a byte.
enum ByteClass : uint8_t { kEndsValue = 1 << 0, kEndsName = 1 << 1, kEndsAttribute = 1 << 2 };

const std::array<uint8_t, 256>& ByteClasses() {
  static const std::array<uint8_t, 256> classes = [] {
    std::array<uint8_t, 256> table{};
    for (int c = 0; c < 256; ++c) {
      const char byte = static_cast<char>(c);
      if (IsSpace(byte) || byte == '>') table[c] |= kEndsValue;
      if (IsSpace(byte) || byte == '/' || byte == '>') table[c] |= kEndsName | kEndsAttribute;
      if (byte == '=') table[c] |= kEndsAttribute;
    }
    return table;
  }();
  return classes;
}

bool EqualsLower(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (Lower(text[i]) != lower[i]) return false;
  }
  return true;
}

bool AllSpace(std::string_view text) {
  for (char c : text) {
    if (!IsSpace(c)) return false;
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

// What a template's content is parsed as, set by its first start tag.
enum class TemplateMode : uint8_t { kUndecided, kBody, kTable, kTableBody, kRow, kColumns };

struct Tag {
  size_t begin = 0;  // the "<"
  std::string_view name;
  std::string_view attributes;  // the text between the name and the closing >
  GumboTag tag = GUMBO_TAG_UNKNOWN;
  uint32_t flags = 0;
  bool self_closing = false;
  bool html_encoding = false;  // an encoding attribute naming html
  bool font_breakout = false;  // a color, face or size attribute
  // Right after "</>": gumbo's text of the tag then starts at that "</>", so that as a foreign
  // end tag it closes nothing and as a foreign start tag it opens what no end tag closes.
  bool garbled = false;
  uint64_t identity = 0;  // tag and kept attributes, as written
};

// kSpecial: the search of a plain end tag, stopped by any special element; kListItem: that of
// an open li, dd or dt, stopped by special elements but address, div and p; kNone: no bound.
enum class Scope : uint8_t { kDefault, kButton, kList, kTable, kSpecial, kListItem, kNone };
constexpr int kScopes = static_cast<int>(Scope::kNone);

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
  bool listed;         // on the list of formatting elements
  bool select_in_table;
  TemplateMode content;  // templates
  uint64_t identity;     // formatting elements: tag and attributes, as written
  uint64_t serial;       // names the element (each clone gets its own)
  // The element's depth in gumbo's tree, which may differ from its place on the stack (gumbo
  // takes some elements off its stack and leaves them in the tree), and the deepest element
  // below it that the model has seen.
  uint64_t depth;
  uint64_t deepest;
  // Places on the stack, at or below this entry, of the nearest entry bounding each scope and
  // of the nearest table markup or template (-1: none); set when the entry takes its place.
  int32_t floor[kScopes];
  int32_t table_context;
  int32_t same_below;  // html entries: the place of the nearest html entry of its tag below
};

// One item of the list of formatting elements; a marker has serial 0.
struct Formatting {
  uint64_t serial;
  bool on_stack;
  Entry entry;

  bool IsMarker() const { return serial == 0; }
};

bool IsHtml(const Entry& entry, GumboTag tag) {
  return entry.space == Space::kHtml && entry.tag == tag;
}

// Of foreign elements, only integration points and annotation-xml bound a scope, and the
// installed gumbo leaves an svg title out of its special elements.
bool Bounds(const Entry& entry, Scope scope) {
  if (scope == Scope::kNone) return false;
  if (scope == Scope::kListItem) {
    return Bounds(entry, Scope::kSpecial) && entry.tag != GUMBO_TAG_ADDRESS &&
           entry.tag != GUMBO_TAG_DIV && entry.tag != GUMBO_TAG_P;
  }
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
  if (scope == Scope::kSpecial) return Flags()[entry.tag] & kSpecial;
  return (Flags()[entry.tag] & kScope) ||
         (scope == Scope::kButton && entry.tag == GUMBO_TAG_BUTTON) ||
         (scope == Scope::kList && (entry.tag == GUMBO_TAG_OL || entry.tag == GUMBO_TAG_UL));
}

// The scopes an entry bounds, bit s for Scope s; html entries read theirs from a table by tag.
uint32_t BoundedScopes(const Entry& entry) {
  auto compute = [](const Entry& of) {
    uint32_t scopes = 0;
    for (int scope = 0; scope < kScopes; ++scope) {
      if (Bounds(of, static_cast<Scope>(scope))) scopes |= 1u << scope;
    }
    return scopes;
  };
  static const std::array<uint8_t, GUMBO_TAG_LAST + 1> html = [&compute] {
    static_assert(kScopes <= 8);
    std::array<uint8_t, GUMBO_TAG_LAST + 1> table{};
    for (int tag = 0; tag <= GUMBO_TAG_LAST; ++tag) {
      Entry of{};
      of.tag = static_cast<GumboTag>(tag);
      of.space = Space::kHtml;
      table[tag] = static_cast<uint8_t>(compute(of));
    }
    return table;
  }();
  return entry.space == Space::kHtml ? html[entry.tag] : compute(entry);
}

// A growable array whose appends stay inline: the scan appends to its journal for every change
// of its stack and list, and clears it for every tag.
template <class T>
class AppendBuffer {
 public:
  T& Append() {
    if (size_ == capacity_) Grow();
    return data_[size_++];
  }
  void Clear() { size_ = 0; }
  size_t size() const { return size_; }
  T& operator[](size_t i) { return data_[i]; }

 private:
  __attribute__((noinline)) void Grow() {
    const size_t capacity = capacity_ == 0 ? 16 : 2 * capacity_;
    std::unique_ptr<T[]> data(new T[capacity]);
    std::copy(data_.get(), data_.get() + size_, data.get());
    data_ = std::move(data);
    capacity_ = capacity;
  }

  std::unique_ptr<T[]> data_;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

class Scanner {
 public:
  Scanner(std::string_view html, const ScanLimits& limits, ScanMode mode)
      : html_(html), limits_(limits), mode_(mode) {
    last_open_.fill(-1);
  }
  BlankingPlan Run();

 private:
  // The depth of the element new ones go into (the body, at 2, when the stack is empty).
  uint64_t ParentDepth() const;
  void Leaf(uint64_t levels = 1);
  void Created(uint64_t depth, ElementKind kind);
  // Charges `work` steps of gumbo's and `effort` of the model's; false (and the tag in hand is
  // to be taken back) past either budget.
  bool Spend(uint64_t work, uint64_t effort);
  void Blank(size_t begin, size_t end);

  // Every change of the stack and the list goes through these, so that a start tag that must
  // not be parsed can be taken back.
  void StackPush(const Entry& entry);
  void StackPop();
  void StackErase(size_t index);
  void StackInsert(size_t index, const Entry& entry);
  void StackSet(size_t index, const Entry& entry);  // keeps the entry's tag and namespace
  void StackSetDeepest(size_t index, uint64_t deepest);
  // The stack itself, with its caches: an entry's floors and the places of open elements.
  void Attach(size_t index);
  void DetachFrom(size_t index);
  void AttachFrom(size_t index);
  void ListPush(const Formatting& item);
  void ListErase(size_t index);
  void ListInsert(size_t index, const Formatting& item);
  void ListSet(size_t index, const Formatting& item);
  void Begin();
  void Rollback();

  void Push(const Tag& tag, Space space);
  void PopTo(size_t index);
  bool TopIs(GumboTag tag) const;
  void PopIf(GumboTag tag);
  // The nearest open html element that `matches` accepts, below none that `stops` accepts.
  // The nearest open html element of `tag`; `match` if no element above it bounds `scope`.
  // Both charge the steps gumbo walks to find it or to give up.
  int64_t Last(GumboTag tag) const;
  int64_t InScope(int64_t match, Scope scope);
  int64_t FindInScope(GumboTag tag, Scope scope) { return InScope(Last(tag), scope); }
  bool PopToInScope(GumboTag tag, Scope scope);
  int64_t OpenSelect() const;
  int64_t TableContext();
  int64_t StackIndexOf(uint64_t serial) const;
  int64_t ListIndexOf(uint64_t serial) const;
  // Whether gumbo's insertion mode is one of the table's, which makes a select "in table".
  void ResetMode();
  void CloseSelect(size_t index);
  bool TemplateOpen();
  // gumbo drops a form start tag while its form element pointer names a form, outside
  // templates.
  bool FormPointerApplies() { return !TemplateOpen(); }
  void DecideTemplate(const Tag& tag);
  void FormEnd();

  // The list of formatting elements.
  void AddFormatting(Entry& entry);
  void ClearToLastMarker();
  void Reconstruct();
  void AdoptionAgency(GumboTag subject);
  void Rechain(size_t common, size_t furthest);
  void CloseCellAbove(size_t index);

  // Tree construction, one token at a time.
  bool HtmlRules(const Tag& tag) const;
  // Character tokens `text`; whether they are all blanks is read only where it matters.
  void Text(std::string_view text);
  void StartTag(const Tag& tag);
  bool ModeBlanks(const Tag& tag) const;
  bool SurelyTooDeep(const Tag& tag);
  bool TreeStartTag(const Tag& tag);
  bool HtmlStartTag(const Tag& tag);
  void TableStartTag(const Tag& tag);
  void EndTag(const Tag& tag);
  void TreeEndTag(const Tag& tag);
  void HtmlEndTag(const Tag& tag);
  void AnyOtherEndTag(GumboTag tag);

  // Tokenizer.
  bool ReadTag(size_t from, Tag* tag);
  void SkipPast(std::string_view end);
  void SkipComment();
  void SkipRawText(const Tag& tag);
  bool IsTagOf(size_t at, std::string_view lower_name) const;
  void SkipScript();

  // One change; the old item (or its entry) of a pop, an erase or a set is kept in `saved_`.
  struct Undo {
    enum Kind : uint8_t { kPush, kPop, kErase, kInsert, kSet } kind;
    bool list;
    uint32_t saved;
    size_t index;
  };
  // Fields are stored in place: a record built aside and copied whole would be read back
  // before its own stores are done, which stalls.
  void Journal(Undo::Kind kind, bool list, size_t index) {
    Undo& undo = journal_.Append();
    undo.kind = kind;
    undo.list = list;
    undo.index = index;
  }
  void Journal(Undo::Kind kind, bool list, size_t index, const Formatting& old) {
    Journal(kind, list, index, old.entry);
    saved_[saved_.size() - 1].serial = old.serial;
    saved_[saved_.size() - 1].on_stack = old.on_stack;
  }
  // A stack entry changed: kept as an item off the stack.
  void Journal(Undo::Kind kind, bool list, size_t index, const Entry& old) {
    Journal(kind, list, index);
    journal_[journal_.size() - 1].saved = static_cast<uint32_t>(saved_.size());
    Formatting& saved = saved_.Append();
    saved.serial = 0;
    saved.on_stack = false;
    saved.entry = old;
  }

  std::string_view html_;
  const ScanLimits& limits_;
  const ScanMode mode_;
  size_t pos_ = 0;
  std::vector<Entry> stack_;
  // The place of the topmost html entry of each tag (-1: none); each entry links the next below.
  std::array<int32_t, GUMBO_TAG_LAST + 1> last_open_;
  std::vector<Formatting> list_;
  bool table_mode_ = false;
  uint64_t serials_ = 0;
  uint64_t form_ = 0;    // gumbo's form element pointer: the serial of the last form, 0 for none
  uint64_t select_ = 0;  // the select whose rules gumbo follows, 0 for none
  bool after_empty_end_ = false;  // the last token was "</>"
  // The start tag in hand: its changes, and whether an element it made is past its limit.
  bool journaling_ = false;
  AppendBuffer<Undo> journal_;
  AppendBuffer<Formatting> saved_;
  bool saved_table_mode_ = false;
  uint64_t saved_form_ = 0;
  uint64_t saved_select_ = 0;
  uint64_t saved_model_depth_ = 0;
  bool drop_ = false;    // an element past its limit, or gumbo's walks past the work budget
  uint64_t work_ = 0;    // stack steps gumbo walks for the tags kept so far
  uint64_t effort_ = 0;  // stack steps the model walked
  uint64_t saved_work_ = 0;
  BlankingPlan plan_;
};

uint64_t Scanner::ParentDepth() const { return stack_.empty() ? 2 : stack_.back().depth; }

// An element closed at once (`levels` deep, with what gumbo makes around it).
void Scanner::Leaf(uint64_t levels) {
  const uint64_t depth = ParentDepth() + levels;
  Created(depth, ElementKind::kLeaf);
  if (!stack_.empty() && stack_.back().deepest < depth) StackSetDeepest(stack_.size() - 1, depth);
}

// Tracks the deepest element; while a tag is in hand, one past its limit takes the tag back.
void Scanner::Created(uint64_t depth, ElementKind kind) {
  if (depth > plan_.model_depth) plan_.model_depth = depth;
  if (journaling_ && depth > DeepestAllowed(limits_, kind)) drop_ = true;
}

// gumbo walks its stack for a tag much as the model does (the model mostly reads the answer
// from its caches), and each step is charged. A tag whose walks would take the page past its
// work budget is taken back (gumbo's cost would otherwise grow with the page size times its
// depth); the budget grows with the page, so that markup of ordinary cost after costly padding
// keeps its tags. A tag that closes formatting elements pays for gumbo's clones of them when
// they are reopened, so that no page can have them cloned again and again. The model's own
// steps, those of the tags it takes back included, have a budget four times as large.
bool Scanner::Spend(uint64_t work, uint64_t effort) {
  if (!journaling_) return true;  // text: no blanking can spare gumbo its cost
  const uint64_t budget = limits_.base_work + limits_.work_per_byte * pos_;
  if (drop_ || work_ + work > budget || effort_ + effort > 4 * budget) {
    drop_ = true;
    return false;
  }
  work_ += work;
  effort_ += effort;
  return true;
}

// A range that covers the last one (a tag blanked after its attributes) replaces it.
void Scanner::Blank(size_t begin, size_t end) {
  if (end <= begin) return;
  if (!plan_.ranges.empty() && plan_.ranges.back().offset >= begin) plan_.ranges.pop_back();
  plan_.ranges.push_back(ByteRange{begin, end - begin});
}

void Scanner::Attach(size_t index) {
  Entry& entry = stack_[index];
  const Entry* below = index > 0 ? &stack_[index - 1] : nullptr;
  const auto here = static_cast<int32_t>(index);
  const uint32_t scopes = BoundedScopes(entry);
  for (int scope = 0; scope < kScopes; ++scope) {
    entry.floor[scope] = (scopes >> scope) & 1 ? here : below != nullptr ? below->floor[scope] : -1;
  }
  const bool context = entry.space == Space::kHtml &&
                       ((Flags()[entry.tag] & kTablePart) || entry.tag == GUMBO_TAG_TABLE ||
                        entry.tag == GUMBO_TAG_TEMPLATE);
  entry.table_context = context ? here : below != nullptr ? below->table_context : -1;
  if (entry.space == Space::kHtml) {
    entry.same_below = last_open_[entry.tag];
    last_open_[entry.tag] = here;
  }
}

// Takes the entries from `index` up out of the caches, topmost first.
void Scanner::DetachFrom(size_t index) {
  for (size_t i = stack_.size(); i > index; --i) {
    const Entry& entry = stack_[i - 1];
    if (entry.space == Space::kHtml) last_open_[entry.tag] = entry.same_below;
  }
}

void Scanner::AttachFrom(size_t index) {
  for (size_t i = index; i < stack_.size(); ++i) Attach(i);
}

void Scanner::StackPush(const Entry& entry) {
  if (journaling_) Journal(Undo::kPush, false, stack_.size());
  stack_.push_back(entry);
  Attach(stack_.size() - 1);
}

void Scanner::StackPop() {
  if (journaling_) Journal(Undo::kPop, false, 0, stack_.back());
  DetachFrom(stack_.size() - 1);
  stack_.pop_back();
}

void Scanner::StackErase(size_t index) {
  if (journaling_) Journal(Undo::kErase, false, index, stack_[index]);
  DetachFrom(index);
  stack_.erase(stack_.begin() + static_cast<std::ptrdiff_t>(index));
  AttachFrom(index);
}

void Scanner::StackInsert(size_t index, const Entry& entry) {
  if (journaling_) Journal(Undo::kInsert, false, index);
  DetachFrom(index);
  stack_.insert(stack_.begin() + static_cast<std::ptrdiff_t>(index), entry);
  AttachFrom(index);
}

void Scanner::StackSet(size_t index, const Entry& entry) {
  if (journaling_) Journal(Undo::kSet, false, index, stack_[index]);
  stack_[index] = entry;
}

void Scanner::StackSetDeepest(size_t index, uint64_t deepest) {
  if (journaling_) Journal(Undo::kSet, false, index, stack_[index]);
  stack_[index].deepest = deepest;
}

void Scanner::ListPush(const Formatting& item) {
  if (journaling_) Journal(Undo::kPush, true, list_.size());
  list_.push_back(item);
}

void Scanner::ListErase(size_t index) {
  if (journaling_) Journal(Undo::kErase, true, index, list_[index]);
  list_.erase(list_.begin() + static_cast<std::ptrdiff_t>(index));
}

void Scanner::ListInsert(size_t index, const Formatting& item) {
  if (journaling_) Journal(Undo::kInsert, true, index);
  list_.insert(list_.begin() + static_cast<std::ptrdiff_t>(index), item);
}

void Scanner::ListSet(size_t index, const Formatting& item) {
  if (journaling_) Journal(Undo::kSet, true, index, list_[index]);
  list_[index] = item;
}

void Scanner::Begin() {
  journaling_ = true;
  journal_.Clear();
  saved_.Clear();
  drop_ = false;
  saved_table_mode_ = table_mode_;
  saved_form_ = form_;
  saved_select_ = select_;
  saved_model_depth_ = plan_.model_depth;
  saved_work_ = work_;
}

void Scanner::Rollback() {
  for (size_t i = journal_.size(); i > 0; --i) {
    const Undo& undo = journal_[i - 1];
    auto at = static_cast<std::ptrdiff_t>(undo.index);
    const bool kept =
        undo.kind == Undo::kPop || undo.kind == Undo::kErase || undo.kind == Undo::kSet;
    const Formatting* item = kept ? &saved_[undo.saved] : nullptr;
    if (undo.list) {
      switch (undo.kind) {
        case Undo::kPush:
          list_.pop_back();
          break;
        case Undo::kPop:
          list_.push_back(*item);
          break;
        case Undo::kErase:
          list_.insert(list_.begin() + at, *item);
          break;
        case Undo::kInsert:
          list_.erase(list_.begin() + at);
          break;
        case Undo::kSet:
          list_[undo.index] = *item;
          break;
      }
      continue;
    }
    switch (undo.kind) {
      case Undo::kPush:
        StackPop();
        break;
      case Undo::kPop:
        StackPush(item->entry);
        break;
      case Undo::kErase:
        StackInsert(undo.index, item->entry);
        break;
      case Undo::kInsert:
        StackErase(undo.index);
        break;
      case Undo::kSet:
        StackSet(undo.index, item->entry);
        break;
    }
  }
  journal_.Clear();
  saved_.Clear();
  table_mode_ = saved_table_mode_;
  form_ = saved_form_;
  select_ = saved_select_;
  plan_.model_depth = saved_model_depth_;
  work_ = saved_work_;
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
  // Set field by field: a cleared Entry{} compiles to a slow string store.
  Entry entry;
  entry.tag = tag.tag;
  entry.name = tag.garbled ? std::string_view() : tag.name;
  entry.space = space;
  entry.html_children = false;
  entry.listed = false;
  entry.select_in_table = false;
  entry.content = TemplateMode::kUndecided;
  entry.identity = 0;
  entry.serial = ++serials_;
  // The places are the stack's to set; cleared all the same.
  for (int32_t& floor : entry.floor) floor = 0;
  entry.table_context = 0;
  entry.same_below = 0;
  entry.depth = entry.deepest = ParentDepth() + 1;
  if (space == Space::kSvg) {
    entry.html_children = EqualsLower(tag.name, "foreignobject") || EqualsLower(tag.name, "desc") ||
                          EqualsLower(tag.name, "title");
  } else if (space == Space::kMath) {
    entry.html_children = tag.tag == GUMBO_TAG_MI || tag.tag == GUMBO_TAG_MO ||
                          tag.tag == GUMBO_TAG_MN || tag.tag == GUMBO_TAG_MS ||
                          tag.tag == GUMBO_TAG_MTEXT ||
                          (tag.tag == GUMBO_TAG_ANNOTATION_XML && tag.html_encoding);
  } else if (tag.tag == GUMBO_TAG_SELECT) {
    entry.select_in_table = table_mode_;
  }
  if (space == Space::kHtml && ((tag.flags & kTablePart) || tag.tag == GUMBO_TAG_TABLE)) {
    table_mode_ = true;
  }
  if (space == Space::kHtml && tag.tag == GUMBO_TAG_TEMPLATE) table_mode_ = false;
  if (space == Space::kHtml && (tag.flags & kFormatting)) {
    entry.identity = tag.identity;
    AddFormatting(entry);
  }
  StackPush(entry);
  if (space == Space::kHtml && (tag.flags & kMarker)) ListPush(Formatting{0, false, entry});
  if (space == Space::kHtml && tag.tag == GUMBO_TAG_SELECT) select_ = entry.serial;
  if (space == Space::kHtml && tag.tag == GUMBO_TAG_TEMPLATE) select_ = 0;
  Created(entry.depth, KindOf(tag.tag, space != Space::kHtml, false));
}

// Noah's ark: a fourth identical element after the last marker drops the earliest.
void Scanner::AddFormatting(Entry& entry) {
  int identical = 0;
  size_t earliest = list_.size();
  for (size_t i = list_.size(); i > 0 && !list_[i - 1].IsMarker(); --i) {
    const Entry& other = list_[i - 1].entry;
    if (other.tag == entry.tag && other.identity == entry.identity) {
      ++identical;
      earliest = i - 1;
    }
  }
  if (identical >= 3 && Spend(stack_.size(), stack_.size())) {
    const Formatting dropped = list_[earliest];
    ListErase(earliest);
    int64_t open = dropped.on_stack ? StackIndexOf(dropped.serial) : -1;
    if (open >= 0) {
      Entry unlisted = stack_[static_cast<size_t>(open)];
      unlisted.listed = false;
      StackSet(static_cast<size_t>(open), unlisted);
    }
  }
  entry.listed = true;
  ListPush(Formatting{entry.serial, true, entry});
}

void Scanner::ClearToLastMarker() {
  while (!list_.empty()) {
    const bool marker = list_.back().IsMarker();
    ListErase(list_.size() - 1);
    if (marker) return;
  }
}

// Formatting elements popped without their end tag stay on the list, to be reopened. What a
// popped element held is held by the element below it, one of its ancestors.
void Scanner::PopTo(size_t index) {
  size_t cursor = list_.size();  // popped formatting elements come in list order, last first
  while (stack_.size() > index && Spend(1, kPopEffort)) {
    const uint64_t serial = stack_.back().serial;
    const uint64_t deepest = stack_.back().deepest;
    const bool listed = stack_.back().listed;
    StackPop();
    if (serial == select_) select_ = 0;
    if (!stack_.empty() && stack_.back().deepest < deepest) {
      StackSetDeepest(stack_.size() - 1, deepest);
    }
    if (!listed) continue;
    int64_t item = -1;
    for (size_t i = cursor; i > 0 && item < 0; --i) {
      if (list_[i - 1].serial == serial) item = static_cast<int64_t>(i - 1);
    }
    if (item < 0) item = ListIndexOf(serial);
    if (item < 0) continue;
    cursor = static_cast<size_t>(item);
    Spend(kReopenCost, 0);
    Formatting closed = list_[static_cast<size_t>(item)];
    closed.on_stack = false;
    ListSet(static_cast<size_t>(item), closed);
  }
}

int64_t Scanner::Last(GumboTag tag) const { return last_open_[tag]; }

int64_t Scanner::InScope(int64_t match, Scope scope) {
  if (stack_.empty()) return -1;
  const auto top = static_cast<int64_t>(stack_.size()) - 1;
  const int64_t floor = scope == Scope::kNone ? -1 : stack_.back().floor[static_cast<int>(scope)];
  const bool found = match >= 0 && match >= floor;
  const int64_t stop = found ? match : std::max<int64_t>(floor, 0);
  if (!Spend(static_cast<uint64_t>(top - stop + 1), 1)) return -1;
  return found ? match : -1;
}

bool Scanner::PopToInScope(GumboTag tag, Scope scope) {
  const int64_t at = FindInScope(tag, scope);
  if (at >= 0) PopTo(static_cast<size_t>(at));
  return at >= 0;
}

int64_t Scanner::StackIndexOf(uint64_t serial) const {
  for (size_t i = stack_.size(); i > 0; --i) {
    if (stack_[i - 1].serial == serial) return static_cast<int64_t>(i - 1);
  }
  return -1;
}

int64_t Scanner::ListIndexOf(uint64_t serial) const {
  for (size_t i = list_.size(); i > 0; --i) {
    if (list_[i - 1].serial == serial) return static_cast<int64_t>(i - 1);
  }
  return -1;
}

// Reopens, in list order, the formatting elements after the last marker or open one.
void Scanner::Reconstruct() {
  if (list_.empty() || (!list_.back().IsMarker() && !Spend(stack_.size(), 1))) return;
  size_t first = list_.size();
  while (first > 0 && !list_[first - 1].IsMarker() && !list_[first - 1].on_stack) --first;
  if (first == list_.size()) return;
  for (size_t i = first; i < list_.size(); ++i) {
    Formatting reopened = list_[i];
    reopened.entry.serial = reopened.serial = ++serials_;
    reopened.entry.depth = reopened.entry.deepest = ParentDepth() + 1;
    reopened.on_stack = true;
    ListSet(i, reopened);
    StackPush(reopened.entry);
    if (reopened.entry.depth > plan_.model_depth) plan_.model_depth = reopened.entry.depth;
  }
}

// gumbo's adoption agency for a formatting end tag (or an a or nobr start tag). An element of
// that tag that is the current node and off the list just closes. Without a formatting element
// of that tag after the last marker the installed gumbo does nothing, even with such an
// element open.
void Scanner::AdoptionAgency(GumboTag subject) {
  if (!stack_.empty() && IsHtml(stack_.back(), subject) && !stack_.back().listed) {
    PopTo(stack_.size() - 1);
    return;
  }
  for (int round = 0; round < 8 && Spend(stack_.size(), stack_.size()); ++round) {
    int64_t item = -1;
    for (size_t i = list_.size(); i > 0 && !list_[i - 1].IsMarker(); --i) {
      if (list_[i - 1].entry.tag == subject) {
        item = static_cast<int64_t>(i - 1);
        break;
      }
    }
    if (item < 0) return;
    const Formatting element = list_[static_cast<size_t>(item)];
    const int64_t open = element.on_stack ? StackIndexOf(element.serial) : -1;
    if (open < 0) {
      ListErase(static_cast<size_t>(item));
      return;
    }
    if (FindInScope(subject, Scope::kDefault) < 0) return;
    const auto formatting = static_cast<size_t>(open);
    size_t furthest = formatting + 1;
    while (furthest < stack_.size() && !Bounds(stack_[furthest], Scope::kSpecial)) ++furthest;
    if (furthest == stack_.size()) {
      PopTo(formatting);
      ListErase(static_cast<size_t>(ListIndexOf(element.serial)));
      return;
    }
    size_t bookmark = static_cast<size_t>(item) + 1;
    bool last_is_furthest = true;
    size_t node = furthest;
    for (int inner = 1;; ++inner) {
      --node;
      if (node == formatting) break;
      const Entry between = stack_[node];
      int64_t listed = between.listed ? ListIndexOf(between.serial) : -1;
      if (inner > 3 && listed >= 0) {
        // Off the list, yet left on the stack where it stands in the tree.
        ListErase(static_cast<size_t>(listed));
        Entry unlisted = between;
        unlisted.listed = false;
        StackSet(node, unlisted);
        if (static_cast<size_t>(listed) < bookmark) --bookmark;
        continue;
      }
      if (listed < 0) {
        StackErase(node);
        --furthest;
        continue;
      }
      Formatting clone = list_[static_cast<size_t>(listed)];
      clone.entry = between;
      clone.entry.serial = clone.serial = ++serials_;
      clone.on_stack = true;
      ListSet(static_cast<size_t>(listed), clone);
      StackSet(node, clone.entry);
      if (last_is_furthest) bookmark = static_cast<size_t>(listed) + 1;
      last_is_furthest = false;
    }
    Formatting clone = element;
    clone.entry = stack_[formatting];
    clone.entry.serial = clone.serial = ++serials_;
    const size_t old = static_cast<size_t>(ListIndexOf(element.serial));
    if (old < bookmark) --bookmark;
    ListErase(old);
    ListInsert(bookmark, clone);
    StackErase(formatting);
    --furthest;
    StackInsert(furthest + 1, clone.entry);
    Rechain(formatting, furthest);
  }
}

// After an adoption: the clones from `common` (the place of the element below the formatting
// element) up to the furthest block hang below that element, the furthest block below them,
// the new formatting element below it, and what the furthest block held below that.
void Scanner::Rechain(size_t common, size_t furthest) {
  uint64_t depth = common == 0 ? 2 : stack_[common - 1].depth;
  for (size_t i = common; i < furthest; ++i) {
    Entry entry = stack_[i];
    if (!entry.listed) continue;  // left behind where it stood
    entry.depth = entry.deepest = ++depth;
    StackSet(i, entry);
  }
  Entry block = stack_[furthest];
  const uint64_t old_depth = block.depth;
  block.depth = ++depth;
  Entry formatting = stack_[furthest + 1];
  formatting.depth = ++depth;
  // What the block held moves below the new formatting element: one level deeper than below
  // the block, whose own depth changed too.
  const int64_t shift = static_cast<int64_t>(depth) - static_cast<int64_t>(old_depth);
  auto shifted = [shift](uint64_t value) {
    return shift > 0 ? value + static_cast<uint64_t>(shift) : value;
  };
  formatting.deepest = std::max(depth, shifted(block.deepest));
  block.deepest = formatting.deepest;
  StackSet(furthest, block);
  StackSet(furthest + 1, formatting);
  Created(formatting.deepest, ElementKind::kLeaf);
  for (size_t i = furthest + 2; i < stack_.size(); ++i) {
    Entry above = stack_[i];
    above.depth = shifted(above.depth);
    above.deepest = shifted(above.deepest);
    StackSet(i, above);
    Created(above.deepest, ElementKind::kLeaf);
  }
}

// The nearest open table, section, row, cell, caption, column group or template.
int64_t Scanner::TableContext() {
  if (stack_.empty()) return -1;
  const int64_t context = stack_.back().table_context;
  if (!Spend(stack_.size() - static_cast<size_t>(std::max<int64_t>(context, 0)), 1)) return -1;
  return context;
}

// gumbo works out its insertion mode again from the open elements: the nearest select, table
// markup or template decides (no svg or math element has such a name: those are blanked).
void Scanner::ResetMode() {
  select_ = 0;
  table_mode_ = false;
  const int64_t select = Last(GUMBO_TAG_SELECT);
  const int64_t context = TableContext();
  if (select > context) {
    select_ = stack_[static_cast<size_t>(select)].serial;
  } else if (context >= 0) {
    const Entry& entry = stack_[static_cast<size_t>(context)];
    table_mode_ = entry.tag != GUMBO_TAG_TEMPLATE || (entry.content != TemplateMode::kUndecided &&
                                                      entry.content != TemplateMode::kBody);
  }
}

void Scanner::CloseSelect(size_t index) {
  PopTo(index);
  ResetMode();
}

int64_t Scanner::OpenSelect() const { return select_ == 0 ? -1 : StackIndexOf(select_); }

bool Scanner::TopIs(GumboTag tag) const { return !stack_.empty() && IsHtml(stack_.back(), tag); }

void Scanner::PopIf(GumboTag tag) {
  if (TopIs(tag)) PopTo(stack_.size() - 1);
}

bool Scanner::TemplateOpen() {
  if (!Spend(stack_.size(), 1)) return false;  // gumbo walks the whole stack
  return last_open_[GUMBO_TAG_TEMPLATE] >= 0;
}

// The first start tag in a template, other than those of head content, sets how gumbo parses
// the rest of its content: as a table, its body, a row, column groups, or anything else.
void Scanner::DecideTemplate(const Tag& tag) {
  if (stack_.empty() || !IsHtml(stack_.back(), GUMBO_TAG_TEMPLATE) ||
      stack_.back().content != TemplateMode::kUndecided) {
    return;
  }
  TemplateMode mode = TemplateMode::kBody;
  switch (tag.tag) {
    case GUMBO_TAG_BASE:
    case GUMBO_TAG_BASEFONT:
    case GUMBO_TAG_BGSOUND:
    case GUMBO_TAG_LINK:
    case GUMBO_TAG_META:
    case GUMBO_TAG_NOFRAMES:
    case GUMBO_TAG_SCRIPT:
    case GUMBO_TAG_STYLE:
    case GUMBO_TAG_TEMPLATE:
    case GUMBO_TAG_TITLE:
      return;
    case GUMBO_TAG_CAPTION:
    case GUMBO_TAG_COLGROUP:
    case GUMBO_TAG_TBODY:
    case GUMBO_TAG_TFOOT:
    case GUMBO_TAG_THEAD:
      mode = TemplateMode::kTable;
      break;
    case GUMBO_TAG_COL:
      mode = TemplateMode::kColumns;
      break;
    case GUMBO_TAG_TR:
      mode = TemplateMode::kTableBody;
      break;
    case GUMBO_TAG_TD:
    case GUMBO_TAG_TH:
      mode = TemplateMode::kRow;
      break;
    default:
      break;
  }
  Entry decided = stack_.back();
  decided.content = mode;
  StackSet(stack_.size() - 1, decided);
  if (mode != TemplateMode::kBody) table_mode_ = true;
}

// Outside templates the end tag closes the form the pointer names, if it is in scope, and
// clears the pointer (forms in templates never set it); within one, the nearest form in scope.
// Elements with implied end tags above the form close. If others stay open above it, gumbo
// takes the form out of its stack but not out of the tree; within a template it then leaves
// the form open.
void Scanner::FormEnd() {
  int64_t at = -1;
  const bool in_template = TemplateOpen();
  if (in_template) {
    at = FindInScope(GUMBO_TAG_FORM, Scope::kDefault);
  } else {
    const uint64_t form = form_;
    form_ = 0;
    if (form == 0) return;
    for (int32_t open = last_open_[GUMBO_TAG_FORM]; open >= 0 && at < 0;
         open = stack_[static_cast<size_t>(open)].same_below) {
      if (stack_[static_cast<size_t>(open)].serial == form) at = open;
    }
    at = InScope(at, Scope::kDefault);
  }
  if (at < 0) return;
  const size_t index = static_cast<size_t>(at);
  while (!drop_ && stack_.size() > index + 1 && stack_.back().space == Space::kHtml &&
         (Flags()[stack_.back().tag] & kImpliedEnd)) {
    PopTo(stack_.size() - 1);
  }
  if (stack_.size() == index + 1) {
    PopTo(index);
  } else if (!in_template) {
    StackErase(index);  // what is open above it stays in the form in gumbo's tree
  }
}

// Closes the cell or caption at or above `index` the way its end tag would.
void Scanner::CloseCellAbove(size_t index) {
  const int64_t cell = std::max({Last(GUMBO_TAG_TD), Last(GUMBO_TAG_TH), Last(GUMBO_TAG_CAPTION)});
  if (cell < static_cast<int64_t>(index)) return;
  PopTo(static_cast<size_t>(cell));
  ClearToLastMarker();
}

void Scanner::Text(std::string_view text) {
  if (!stack_.empty()) {
    const Entry& top = stack_.back();
    if (top.space != Space::kHtml && !top.html_children) return;
    if (OpenSelect() >= 0) return;
    // Blanks in a table go into it as they are; other text is moved out of it and reopens.
    if (top.space == Space::kHtml &&
        (top.tag == GUMBO_TAG_TABLE || top.tag == GUMBO_TAG_TBODY || top.tag == GUMBO_TAG_TFOOT ||
         top.tag == GUMBO_TAG_THEAD || top.tag == GUMBO_TAG_TR) &&
        AllSpace(text)) {
      return;
    }
  }
  Reconstruct();
}

bool Scanner::ModeBlanks(const Tag& tag) const {
  // svg and math have no elements of these names; gumbo takes them for table markup or a select
  // when it works out its mode, and then goes astray (or stops on an assertion).
  if (!HtmlRules(tag) && !(tag.flags & kBreakout) &&
      ((tag.flags & kTablePart) || tag.tag == GUMBO_TAG_SELECT || tag.tag == GUMBO_TAG_TEMPLATE)) {
    return true;
  }
  if (mode_ == ScanMode::kNormal || !HtmlRules(tag)) return false;
  if (tag.tag == GUMBO_TAG_SVG || tag.tag == GUMBO_TAG_MATH) return true;
  if (mode_ != ScanMode::kLeavesOnly) return false;
  if (tag.tag == GUMBO_TAG_HTML || tag.tag == GUMBO_TAG_HEAD || tag.tag == GUMBO_TAG_BODY) {
    return false;
  }
  return KindOf(tag.tag, false, false) != ElementKind::kLeaf || tag.tag == GUMBO_TAG_ISINDEX;
}

// A start tag that would make an element past its limit is blanked: gumbo then reads blanks.
void Scanner::StartTag(const Tag& tag) {
  const size_t end = pos_;
  bool raw_text = false;
  if (!ModeBlanks(tag) && !SurelyTooDeep(tag)) {
    Begin();
    raw_text = TreeStartTag(tag);
    journaling_ = false;
    if (!drop_) {
      if (raw_text) SkipRawText(tag);
      return;
    }
    Rollback();
  }
  Blank(tag.begin, end);
  Text(" ");
}

// Spares padding its full treatment: an html start tag that closes nothing, reopens nothing and
// opens its element right below the current node, which is past the element's limit.
bool Scanner::SurelyTooDeep(const Tag& tag) {
  const GumboTag t = tag.tag;
  const uint32_t flags = tag.flags;
  if (!HtmlRules(tag) || (flags & (kIgnored | kTablePart | kVoid | kRawText | kHeading)) ||
      select_ != 0 || t == GUMBO_TAG_TABLE || t == GUMBO_TAG_FORM || t == GUMBO_TAG_LI ||
      t == GUMBO_TAG_DD || t == GUMBO_TAG_DT || t == GUMBO_TAG_OPTION || t == GUMBO_TAG_OPTGROUP ||
      t == GUMBO_TAG_BUTTON || t == GUMBO_TAG_A || t == GUMBO_TAG_NOBR || t == GUMBO_TAG_RB ||
      t == GUMBO_TAG_RTC || t == GUMBO_TAG_RP || t == GUMBO_TAG_RT || t == GUMBO_TAG_SVG ||
      t == GUMBO_TAG_MATH || t == GUMBO_TAG_TEMPLATE) {
    return false;
  }
  if (ParentDepth() + 1 <= DeepestAllowed(limits_, KindOf(t, false, false))) return false;
  if (TopIs(GUMBO_TAG_TEMPLATE)) return false;  // its first tag sets its mode
  const int64_t p = Last(GUMBO_TAG_P);
  if ((flags & kClosesP) && p >= 0 && p >= stack_.back().floor[static_cast<int>(Scope::kButton)]) {
    return false;
  }
  const bool reopens = !list_.empty() && !list_.back().IsMarker() && !list_.back().on_stack;
  return !reopens;
}

// Returns whether raw text follows.
bool Scanner::TreeStartTag(const Tag& tag) {
  if (HtmlRules(tag)) return HtmlStartTag(tag);
  if (!(tag.flags & kBreakout) && !(tag.tag == GUMBO_TAG_FONT && tag.font_breakout)) {
    if (tag.self_closing) {
      Leaf();
    } else {
      Push(tag, stack_.back().space);
    }
    return false;
  }
  while (!drop_ && !stack_.empty() && stack_.back().space != Space::kHtml &&
         !stack_.back().html_children) {
    PopTo(stack_.size() - 1);
  }
  return HtmlStartTag(tag);
}

bool Scanner::HtmlStartTag(const Tag& tag) {
  const GumboTag t = tag.tag;
  const uint32_t flags = tag.flags;
  if (flags & kIgnored) return false;
  DecideTemplate(tag);
  if (TopIs(GUMBO_TAG_TEMPLATE) && stack_.back().content == TemplateMode::kColumns &&
      t != GUMBO_TAG_COL && t != GUMBO_TAG_TEMPLATE) {
    return false;  // column groups take nothing else
  }
  int64_t select = OpenSelect();
  if (select >= 0) {
    if (t == GUMBO_TAG_OPTION || t == GUMBO_TAG_OPTGROUP) {
      PopIf(GUMBO_TAG_OPTION);
      if (t == GUMBO_TAG_OPTGROUP) PopIf(GUMBO_TAG_OPTGROUP);
      Push(tag, Space::kHtml);
      return false;
    }
    bool table_markup = ((flags & kTablePart) && t != GUMBO_TAG_COL && t != GUMBO_TAG_COLGROUP) ||
                        t == GUMBO_TAG_TABLE;
    if (t == GUMBO_TAG_SELECT || t == GUMBO_TAG_INPUT || t == GUMBO_TAG_KEYGEN ||
        t == GUMBO_TAG_TEXTAREA) {
      CloseSelect(static_cast<size_t>(select));
      if (t == GUMBO_TAG_SELECT) return false;
    } else if (table_markup && stack_[select].select_in_table) {
      CloseSelect(static_cast<size_t>(select));
    } else if (t != GUMBO_TAG_SCRIPT && t != GUMBO_TAG_TEMPLATE) {
      return false;
    }
  }
  if ((flags & kTablePart) || t == GUMBO_TAG_TABLE) {
    TableStartTag(tag);
    return false;
  }
  if (t == GUMBO_TAG_ISINDEX && FormPointerApplies() && form_ != 0) return false;
  if (t == GUMBO_TAG_FORM) {
    if (FormPointerApplies() && form_ != 0) return false;
    int64_t context = TableContext();
    GumboTag around = context >= 0 ? stack_[static_cast<size_t>(context)].tag : GUMBO_TAG_HTML;
    if (around != GUMBO_TAG_HTML && around != GUMBO_TAG_TEMPLATE && around != GUMBO_TAG_TD &&
        around != GUMBO_TAG_TH && around != GUMBO_TAG_CAPTION) {
      // Among table rows a form is closed at once; the pointer names it all the same.
      Leaf();
      if (FormPointerApplies()) form_ = ++serials_;
      return false;
    }
  }
  if (t == GUMBO_TAG_LI || t == GUMBO_TAG_DD || t == GUMBO_TAG_DT) {
    const int64_t item =
        t == GUMBO_TAG_LI ? Last(GUMBO_TAG_LI) : std::max(Last(GUMBO_TAG_DD), Last(GUMBO_TAG_DT));
    const int64_t open = InScope(item, Scope::kListItem);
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
      while (!drop_ && !stack_.empty() && stack_.back().space == Space::kHtml &&
             (Flags()[stack_.back().tag] & kImpliedEnd) &&
             !(keep_rtc && stack_.back().tag == GUMBO_TAG_RTC)) {
        PopTo(stack_.size() - 1);
      }
    }
  }
  if (t == GUMBO_TAG_A) {
    // An open a is closed as its end tag would close it, and taken out if it stays.
    bool open_a = false;
    for (size_t i = list_.size(); i > 0 && !list_[i - 1].IsMarker(); --i) {
      open_a = open_a || list_[i - 1].entry.tag == GUMBO_TAG_A;
    }
    if (open_a) {
      AdoptionAgency(GUMBO_TAG_A);
      for (size_t i = list_.size(); i > 0 && !list_[i - 1].IsMarker(); --i) {
        if (list_[i - 1].entry.tag != GUMBO_TAG_A) continue;
        const Formatting left = list_[i - 1];
        ListErase(i - 1);
        int64_t at =
            left.on_stack && Spend(stack_.size(), stack_.size()) ? StackIndexOf(left.serial) : -1;
        if (at >= 0) StackErase(static_cast<size_t>(at));
        break;
      }
    }
  }
  const bool ruby_text =
      t == GUMBO_TAG_RB || t == GUMBO_TAG_RTC || t == GUMBO_TAG_RP || t == GUMBO_TAG_RT;
  if ((!(flags & kSpecial) || (flags & kReopens)) && !ruby_text) Reconstruct();
  if (t == GUMBO_TAG_NOBR && FindInScope(GUMBO_TAG_NOBR, Scope::kDefault) >= 0) {
    AdoptionAgency(GUMBO_TAG_NOBR);
    Reconstruct();
  }
  if (t == GUMBO_TAG_SVG || t == GUMBO_TAG_MATH) {
    if (tag.self_closing) {
      Leaf();
    } else {
      Push(tag, t == GUMBO_TAG_SVG ? Space::kSvg : Space::kMath);
    }
    return false;
  }
  if (t == GUMBO_TAG_ISINDEX) {  // a form holding a label and an input
    Leaf(3);
    return false;
  }
  if (flags & (kVoid | kRawText)) {
    Leaf();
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
  while (!drop_) {
    int64_t at = TableContext();
    if (at < 0) {
      if (t == GUMBO_TAG_TABLE) Push(tag, Space::kHtml);
      return;  // other table markup outside a table is dropped
    }
    const size_t index = static_cast<size_t>(at);
    const GumboTag context = stack_[index].tag;
    GumboTag as = context;
    if (context == GUMBO_TAG_TEMPLATE) {
      switch (stack_[index].content) {
        case TemplateMode::kTable:
          as = GUMBO_TAG_TABLE;
          break;
        case TemplateMode::kTableBody:
          as = GUMBO_TAG_TBODY;
          break;
        case TemplateMode::kRow:
          as = GUMBO_TAG_TR;
          break;
        case TemplateMode::kColumns:
          if (t == GUMBO_TAG_COL) Leaf();
          return;
        default:  // content parsed as a body drops table markup
          if (t == GUMBO_TAG_TABLE) Push(tag, Space::kHtml);
          return;
      }
    }
    if (context == GUMBO_TAG_TD || context == GUMBO_TAG_TH || context == GUMBO_TAG_CAPTION) {
      if (t == GUMBO_TAG_TABLE) {
        Push(tag, Space::kHtml);
        return;
      }
      PopTo(index);
      ClearToLastMarker();
      continue;
    }
    if (t == GUMBO_TAG_TABLE) {  // closes the open table, then opens a new one
      if (!PopToInScope(GUMBO_TAG_TABLE, Scope::kTable)) return;
      ResetMode();
      continue;
    }
    int level = as == GUMBO_TAG_TR ? 2 : as == GUMBO_TAG_TABLE ? 0 : 1;
    if (context == GUMBO_TAG_COLGROUP || level > wanted) {
      if (context == GUMBO_TAG_TEMPLATE) return;  // nothing to close: dropped
      PopTo(index);
      continue;
    }
    PopTo(index + 1);
    for (++level; level <= wanted; ++level) {
      Push(level == 1 ? TagOf(GUMBO_TAG_TBODY) : TagOf(GUMBO_TAG_TR), Space::kHtml);
    }
    if (t == GUMBO_TAG_COL) {
      Push(TagOf(GUMBO_TAG_COLGROUP), Space::kHtml);
      Leaf();
    } else {
      Push(tag, Space::kHtml);
    }
    return;
  }
}

// An end tag that would move or make an element past the cap is blanked too.
void Scanner::EndTag(const Tag& tag) {
  const size_t end = pos_;
  Begin();
  TreeEndTag(tag);
  journaling_ = false;
  if (!drop_) return;
  Rollback();
  Blank(tag.begin, end);
  Text(" ");
}

void Scanner::TreeEndTag(const Tag& tag) {
  if (stack_.empty() || stack_.back().space == Space::kHtml) {
    HtmlEndTag(tag);
    return;
  }
  // gumbo compares a foreign end tag as written, up to the >, with the open foreign elements'
  // names; at the first html element it takes the html rules.
  for (size_t i = stack_.size(); i > 0 && stack_[i - 1].space != Space::kHtml; --i) {
    const Entry& entry = stack_[i - 1];
    if (!tag.garbled && tag.attributes.empty() && entry.name.size() == tag.name.size()) {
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

// Any other end tag closes the nearest open element of its tag below no special one.
void Scanner::AnyOtherEndTag(GumboTag tag) { PopToInScope(tag, Scope::kSpecial); }

void Scanner::HtmlEndTag(const Tag& tag) {
  const GumboTag t = tag.tag;
  const uint32_t flags = tag.flags;
  if (flags & kIgnored) return;
  int64_t select = OpenSelect();
  if (select >= 0 && t != GUMBO_TAG_TEMPLATE) {
    if (t == GUMBO_TAG_OPTGROUP && TopIs(GUMBO_TAG_OPTION) && stack_.size() >= 2 &&
        IsHtml(stack_[stack_.size() - 2], GUMBO_TAG_OPTGROUP)) {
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
    Leaf();
  } else if (t == GUMBO_TAG_TEMPLATE) {
    if (PopToInScope(t, Scope::kNone)) {
      ClearToLastMarker();
      ResetMode();
    }
  } else if (t == GUMBO_TAG_COLGROUP) {
    PopIf(t);
  } else if ((flags & kTablePart) || t == GUMBO_TAG_TABLE) {
    int64_t at = FindInScope(t, Scope::kTable);
    if (at >= 0) {
      CloseCellAbove(static_cast<size_t>(at));
      PopTo(static_cast<size_t>(at));
      ResetMode();
    }
  } else if (t == GUMBO_TAG_FORM) {
    FormEnd();
  } else if (t == GUMBO_TAG_P) {
    if (!PopToInScope(t, Scope::kButton)) Leaf();
  } else if (t == GUMBO_TAG_LI) {
    PopToInScope(t, Scope::kList);
  } else if (flags & kMarker) {  // applet, marquee, object
    if (PopToInScope(t, Scope::kDefault)) ClearToLastMarker();
  } else if (t == GUMBO_TAG_DD || t == GUMBO_TAG_DT || (flags & kBlock)) {
    PopToInScope(t, Scope::kDefault);
  } else if (flags & kHeading) {
    int64_t nearest = -1;
    for (GumboTag h :
         {GUMBO_TAG_H1, GUMBO_TAG_H2, GUMBO_TAG_H3, GUMBO_TAG_H4, GUMBO_TAG_H5, GUMBO_TAG_H6}) {
      nearest = std::max(nearest, Last(h));
    }
    const int64_t heading = InScope(nearest, Scope::kDefault);
    if (heading >= 0) PopTo(static_cast<size_t>(heading));
  } else if (flags & kFormatting) {
    AdoptionAgency(t);
  } else {
    AnyOtherEndTag(t);
  }
}

bool Scanner::ReadTag(size_t from, Tag* tag) {
  const std::array<uint8_t, 256>& classes = ByteClasses();
  auto ends = [this, &classes](size_t at, ByteClass what) {
    return (classes[static_cast<unsigned char>(html_[at])] & what) != 0;
  };
  const size_t n = html_.size();
  size_t i = from;
  while (i < n && !ends(i, kEndsName)) ++i;
  tag->name = html_.substr(from, i - from);
  tag->tag = TagByName(tag->name);
  tag->flags = Flags()[tag->tag];
  const size_t attributes = i;
  uint64_t count = 0;
  size_t cut = std::string_view::npos;  // the first attribute past the cap
  size_t last_end = i;
  while (i < n && html_[i] != '>') {
    char c = html_[i];
    if (IsSpace(c) || c == '/') {
      tag->self_closing = c == '/' && i + 1 < n && html_[i + 1] == '>';
      ++i;
      continue;
    }
    tag->self_closing = false;
    size_t name_start = i++;  // a leading "=" belongs to the name
    if (++count == limits_.max_attributes + 1) cut = name_start;
    while (i < n && !ends(i, kEndsAttribute)) ++i;
    std::string_view name = html_.substr(name_start, i - name_start);
    size_t j = i;
    while (j < n && IsSpace(html_[j])) ++j;
    if (j >= n || html_[j] != '=') {
      last_end = i;
      continue;
    }
    for (++j; j < n && IsSpace(html_[j]);) ++j;
    size_t value_start = j;
    if (j < n && (html_[j] == '"' || html_[j] == '\'')) {
      size_t close = html_.find(html_[j], j + 1);
      if (close == std::string_view::npos) return false;
      value_start = j + 1;
      i = close + 1;
      j = close;
    } else {
      while (j < n && !ends(j, kEndsValue)) ++j;
      i = j;
    }
    last_end = i;
    if (cut != std::string_view::npos) continue;  // blanked: gumbo never sees it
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
  if (tag->flags & kFormatting) {  // only formatting elements compare their identities
    const size_t kept = cut == std::string_view::npos ? i : cut;
    tag->identity =
        std::hash<std::string_view>()(html_.substr(attributes, kept - attributes)) * 31 +
        static_cast<uint64_t>(tag->tag);
  }
  if (cut != std::string_view::npos) Blank(cut, last_end);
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

BlankingPlan Scanner::Run() {
  const size_t n = html_.size();
  while (pos_ < n) {
    size_t lt = html_.find('<', pos_);
    if (lt != pos_) {
      Text(html_.substr(pos_, lt == std::string_view::npos ? n - pos_ : lt - pos_));
      after_empty_end_ = false;
    }
    if (lt == std::string_view::npos) break;
    pos_ = lt;
    std::string_view rest = html_.substr(lt, 9);
    const bool garbled = after_empty_end_;
    after_empty_end_ = false;
    if (rest.substr(0, 4) == "<!--") {
      SkipComment();
    } else if (rest == "<![CDATA[" && !stack_.empty() && stack_.back().space != Space::kHtml) {
      SkipPast("]]>");
    } else if (rest.size() > 1 && (rest[1] == '!' || rest[1] == '?')) {
      SkipPast(">");
    } else if (rest.size() > 2 && rest[1] == '/' && IsAlpha(rest[2])) {
      Tag tag;
      tag.begin = lt;
      tag.garbled = garbled;
      if (!ReadTag(lt + 2, &tag)) break;  // gumbo drops a tag cut by the end of the page
      EndTag(tag);
    } else if (rest.size() > 1 && rest[1] == '/') {
      pos_ = lt + 2;
      if (rest.size() > 2 && rest[2] == '>') {
        pos_ = lt + 3;  // "</>" is dropped
        after_empty_end_ = true;
      } else if (rest.size() > 2) {
        SkipPast(">");  // "</ ..." is a comment
      }
    } else if (rest.size() > 1 && IsAlpha(rest[1])) {
      Tag tag;
      tag.begin = lt;
      tag.garbled = garbled;
      if (!ReadTag(lt + 1, &tag)) break;
      StartTag(tag);
    } else {
      pos_ = lt + 1;
      Text("<");
    }
  }
  return std::move(plan_);
}

}  // namespace

ElementKind KindOf(GumboTag tag, bool foreign, bool leaf_shape) {
  if (leaf_shape) return ElementKind::kLeaf;
  if (foreign) return ElementKind::kOther;
  const uint32_t flags = Flags()[tag];
  if (flags & (kVoid | kRawText)) return ElementKind::kLeaf;
  return (flags & kContent) ? ElementKind::kContent : ElementKind::kOther;
}

uint64_t DeepestAllowed(const ScanLimits& limits, ElementKind kind) {
  switch (kind) {
    case ElementKind::kLeaf:
      return limits.max_depth;
    case ElementKind::kContent:
      return limits.max_depth - 1;
    case ElementKind::kOther:
      break;
  }
  return limits.max_depth > limits.reserve ? limits.max_depth - limits.reserve : 0;
}

BlankingPlan PlanBlanking(std::string_view html, const ScanLimits& limits, ScanMode mode) {
  return Scanner(html, limits, mode).Run();
}

}  // namespace GumboQuery
