#include "gumbo_query/document.h"

#include <cstring>
#include <stdexcept>
#include <utility>

#include "gumbo_query/gumbo_trap.h"
#include "gumbo_query/nesting_scan.h"

namespace GumboQuery {
namespace {

constexpr char kMaxErrorsReached[] = "HTML parsing failed (max errors reached)";
constexpr char kOutOfMemory[] = "HTML parsing failed (OOM)";

}  // namespace

CDocument::CDocument(const GumboOptions& options) : options_(options) {
  // gumbo 0.10.1 records errors but cannot count or stop on them: keep one record more than
  // the limit and count them.
  options_.max_errors = static_cast<int>(kMaxParseErrors) + 1;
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

void CDocument::Parse(const char* html, size_t length) {
  std::unique_ptr<char[]> source(new char[length]);
  if (length > 0) std::memcpy(source.get(), html, length);
  Reset();
  source_ = std::move(source);
  source_size_ = length;
  NestingLimits limits;
  limits.max_depth = kMaxNestingDepth;
  limits.max_work = kMaxNestingWork;
  limits.max_attributes = kMaxAttributes;
  NestingEstimate nesting = EstimateNesting(Source(), limits);
  if (nesting.max_depth > kMaxNestingDepth || nesting.work > kMaxNestingWork ||
      nesting.max_attributes > kMaxAttributes) {
    throw std::runtime_error(kMaxErrorsReached);
  }
  GumboOptions options = arena_.Wrap(options_);
  arena_.Arm(GumboArena::BudgetFor(source_size_));
  GumboOutput* tree = nullptr;
  ParseFailure failure = TrappedParse(options, source_.get(), source_size_, &tree);
  if (failure != ParseFailure::kNone) {
    arena_.FreeAll();  // gumbo's half-built state, all of it from the arena
    throw std::runtime_error(failure == ParseFailure::kOutOfMemory ? kOutOfMemory
                                                                   : kMaxErrorsReached);
  }
  tree_ = tree;
  if (tree_ == nullptr || tree_->document == nullptr || tree_->root == nullptr) {
    throw std::runtime_error(kOutOfMemory);
  }
  if (tree_->errors.length > kMaxParseErrors) throw std::runtime_error(kMaxErrorsReached);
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
