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
      text_(std::move(other.text_)),
      text_size_(other.text_size_),
      blanked_(std::move(other.blanked_)),
      source_(other.source_),
      source_size_(other.source_size_),
      nodes_(std::move(other.nodes_)) {
  arena_.TakeOver(other.arena_);
  other.nodes_.clear();
  other.tree_ = nullptr;
  other.text_size_ = 0;
  other.source_ = nullptr;
  other.source_size_ = 0;
}

CDocument& CDocument::operator=(CDocument&& other) noexcept {
  if (this != &other) {
    Reset();
    tree_ = other.tree_;
    options_ = other.options_;
    text_ = std::move(other.text_);
    text_size_ = other.text_size_;
    blanked_ = std::move(other.blanked_);
    source_ = other.source_;
    source_size_ = other.source_size_;
    nodes_ = std::move(other.nodes_);
    arena_.TakeOver(other.arena_);
    other.nodes_.clear();
    other.tree_ = nullptr;
    other.text_size_ = 0;
    other.source_ = nullptr;
    other.source_size_ = 0;
  }
  return *this;
}

CDocument::~CDocument() { Reset(); }

void CDocument::Reset() {
  std::vector<CNode>().swap(nodes_);
  // Every block of the tree came from the arena: freeing them all needs no walk of the tree.
  arena_.FreeAll();
  tree_ = nullptr;
  text_.reset();
  text_size_ = 0;
  blanked_.reset();
  source_ = nullptr;
  source_size_ = 0;
}

void CDocument::Parse(const std::string& html) { Parse(html.data(), html.size()); }

void CDocument::Parse(const char* html) { Parse(html, std::strlen(html)); }

// The copy is made before the old tree goes: `html` may be this document's own source.
void CDocument::Parse(const char* html, size_t length) {
  Parse(std::make_shared<const std::string>(html, length), length);
}

// The pre-scan's blanking is a model of gumbo and may fall short; the tree is measured after
// each parse and never kept deeper than the cap. A text that stops gumbo, passes the budget or
// will not come out flat enough is parsed again, flattened further: without svg and math
// markup, then with only the elements that hold no elements, at last without markup.
void CDocument::Parse(std::shared_ptr<const std::string> text, size_t length) {
  Reset();
  text_ = text != nullptr ? std::move(text) : std::make_shared<const std::string>();
  text_size_ = std::min(length, text_->size());
  source_ = text_->data();
  source_size_ = text_size_;
  const std::string_view given(text_->data(), text_size_);
  ParseFailure failure = ParseFailure::kNone;
  for (ScanMode mode : {ScanMode::kNormal, ScanMode::kNoForeign, ScanMode::kLeavesOnly}) {
    UseText(PlanBlanking(given, kLimits, mode).ranges);
    failure = ParseSource();
    if (tree_ != nullptr) break;
  }
  if (tree_ == nullptr) {
    UseText({});
    BlankMarkup(BlankableSource(), source_size_);
    failure = ParseSource();
  }
  if (tree_ == nullptr) {
    throw std::runtime_error(failure == ParseFailure::kTimeBudget ? kMaxErrorsReached
                                                                  : kOutOfMemory);
  }
  KeepSource();
}

void CDocument::UseText(const std::vector<ByteRange>& ranges) {
  source_ = text_->data();
  if (!ranges.empty()) BlankRanges(BlankableSource(), ranges);
}

char* CDocument::BlankableSource() {
  if (source_ != blanked_.get()) {
    if (blanked_ == nullptr) blanked_.reset(new char[text_size_]);
    if (text_size_ > 0) std::memcpy(blanked_.get(), text_->data(), text_size_);
    source_ = blanked_.get();
  }
  return blanked_.get();
}

void CDocument::KeepSource() {
  if (source_ == blanked_.get()) {
    text_.reset();
    text_size_ = 0;
  } else {
    blanked_.reset();
  }
}

ParseFailure CDocument::ParseSource() {
  const GumboOptions options = arena_.Wrap(options_);
  arena_.Arm(GumboArena::BudgetFor(source_size_));
  for (int round = 0; round < kMaxDepthRounds; ++round) {
    GumboOutput* tree = nullptr;
    const ParseFailure failure = TrappedParse(options, source_, source_size_, &tree);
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
    std::vector<CNode> nodes;
    DepthCheck check = CheckDepth(*tree, Source(), kLimits, &nodes);
    if (check.depth <= kMaxNestingDepth) {
      tree_ = tree;
      nodes_ = std::move(nodes);
      return ParseFailure::kNone;
    }
    arena_.FreeAll();
    if (check.ranges.empty()) break;
    BlankRanges(BlankableSource(), check.ranges);
  }
  return ParseFailure::kNone;
}

std::vector<CNode> CDocument::TakeNodeList() const {
  std::vector<CNode> nodes;
  nodes.swap(nodes_);
  return nodes;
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
