#include "gumbo_query/document.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

#include "gumbo_query/depth_check.h"
#include "gumbo_query/gumbo_trap.h"
#include "gumbo_query/nesting_scan.h"

namespace GumboQuery {
namespace {

constexpr char kMaxErrorsReached[] = "HTML parsing failed (max errors reached)";
constexpr char kOutOfMemory[] = "HTML parsing failed (OOM)";

// Parses of one copy, each after blanking what the tree before nested too deep.
constexpr int kMaxDepthRounds = 4;

void BlankRanges(char* text, const std::vector<ByteRange>& ranges) {
  for (const ByteRange& range : ranges) std::memset(text + range.offset, ' ', range.length);
}

// The last resort: without a "<" gumbo makes html, head and body around the text, which
// cannot nest deeper.
void BlankMarkup(char* text, size_t length) { std::replace(text, text + length, '<', ' '); }

}  // namespace

CDocument::CDocument(const GumboOptions& options) : options_(options) {
  // No error records: a page parses to the end whatever its number of errors.
  options_.max_errors = 0;
  options_.stop_on_first_error = false;
  arena_.SetBase(options_);
}

CDocument::CDocument(CDocument&& other) noexcept
    : CObject(),
      tree_(other.tree_),
      options_(other.options_),
      source_(std::move(other.source_)),
      source_size_(other.source_size_) {
  arena_.TakeOver(other.arena_);
  other.tree_ = nullptr;
  other.source_size_ = 0;
}

CDocument& CDocument::operator=(CDocument&& other) noexcept {
  if (this != &other) {
    Reset();
    tree_ = other.tree_;
    options_ = other.options_;
    source_ = std::move(other.source_);
    source_size_ = other.source_size_;
    arena_.TakeOver(other.arena_);
    other.tree_ = nullptr;
    other.source_size_ = 0;
  }
  return *this;
}

CDocument::~CDocument() { Reset(); }

void CDocument::Reset() {
  // Every block of the tree came from the arena: freeing them all needs no walk of the tree.
  arena_.FreeAll();
  tree_ = nullptr;
  source_.reset();
  source_size_ = 0;
}

void CDocument::Parse(const std::string& html) { Parse(html.data(), html.size()); }

void CDocument::Parse(const char* html) { Parse(html, std::strlen(html)); }

// The pre-scan's blanking is a model of gumbo and may fall short; the tree is measured after
// each parse and never kept deeper than the cap. A copy that stops gumbo, passes the budget or
// will not come out flat enough is parsed again, flattened further: without svg and math
// markup, then with only the elements that hold no elements, at last without markup.
void CDocument::Parse(const char* html, size_t length) {
  std::unique_ptr<char[]> source(new char[length]);
  Reset();
  source_ = std::move(source);
  source_size_ = length;
  ParseFailure failure = ParseFailure::kNone;
  for (ScanMode mode : {ScanMode::kNormal, ScanMode::kNoForeign, ScanMode::kLeavesOnly}) {
    if (length > 0) std::memcpy(source_.get(), html, length);
    BlankRanges(source_.get(), PlanBlanking(Source(), kLimits, mode).ranges);
    failure = ParseCopy();
    if (tree_ != nullptr) return;
  }
  if (length > 0) std::memcpy(source_.get(), html, length);
  BlankMarkup(source_.get(), length);
  failure = ParseCopy();
  if (tree_ != nullptr) return;
  throw std::runtime_error(failure == ParseFailure::kTimeBudget ? kMaxErrorsReached : kOutOfMemory);
}

ParseFailure CDocument::ParseCopy() {
  const GumboOptions options = arena_.Wrap(options_);
  arena_.Arm(GumboArena::BudgetFor(source_size_));
  for (int round = 0; round < kMaxDepthRounds; ++round) {
    GumboOutput* tree = nullptr;
    const ParseFailure failure = TrappedParse(options, source_.get(), source_size_, &tree);
    if (failure == ParseFailure::kOutOfMemory ||
        (failure == ParseFailure::kNone &&
         (tree == nullptr || tree->document == nullptr || tree->root == nullptr))) {
      arena_.FreeAll();
      throw std::runtime_error(kOutOfMemory);  // a real allocation failure ends the page
    }
    if (failure != ParseFailure::kNone) {
      arena_.FreeAll();  // gumbo's half-built state, all of it from the arena
      return failure;
    }
    DepthCheck check = CheckDepth(*tree, Source(), kLimits);
    if (check.depth <= kMaxNestingDepth) {
      tree_ = tree;
      return ParseFailure::kNone;
    }
    arena_.FreeAll();
    if (check.ranges.empty()) break;
    BlankRanges(source_.get(), check.ranges);
  }
  return ParseFailure::kNone;
}

const GumboOutput& CDocument::Checked() const {
  if (tree_ == nullptr) throw std::runtime_error("document not initialized");
  return *tree_;
}

CNode CDocument::Root() const { return CNode(Checked().root); }

CSelection CDocument::Find(const std::string& selector) const {
  return CSelection(Checked().root).Find(selector);
}

CSelection CDocument::Find(const CSelector& selector) const {
  return CSelection(Checked().root).Find(selector);
}

CSelection CDocument::FindByTag(std::function<bool(std::string_view)> predicate) const {
  return CSelection(Checked().root).FindByTag(std::move(predicate));
}

CSelection CDocument::FindComments() const { return CSelection(Checked().root).FindComments(); }

}  // namespace GumboQuery
