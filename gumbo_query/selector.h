// Selector objects: conditions on one node of a gumbo tree, combined into trees. Selectors are
// heap objects with reference counts (made with count 1, freed by the last Release); composite
// selectors hold a reference on each operand, so releasing a tree's root frees the tree.
// Immutable once made; a tree is used by one thread at a time (counts are plain integers).
#ifndef GUMBO_QUERY_SELECTOR_H_
#define GUMBO_QUERY_SELECTOR_H_

#include <gumbo.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gumbo_query/object.h"

namespace GumboQuery {

class CSelector : public CObject {
 public:
  enum TKind : uint32_t {
    kAny = 0,
    kEmpty = 1,
    kOnlyChild = 2,
    kNthChild = 3,
    kTag = 4,
  };

  // kAny and kEmpty.
  explicit CSelector(TKind kind = kAny) : kind_(kind) {}
  // kOnlyChild.
  CSelector(TKind kind, bool of_type) : kind_(kind), of_type_(of_type) {}
  // kNthChild: places a·n + b (n ≥ 0) among the element siblings, counted from the last one
  // with `from_last`, only those of the node's tag with `of_type`.
  CSelector(int32_t a, int32_t b, bool from_last, bool of_type)
      : kind_(kNthChild), of_type_(of_type), a_(a), b_(b), from_last_(from_last) {}
  // kTag.
  explicit CSelector(GumboTag tag) : kind_(kTag), tag_(tag) {}

  CSelector(const CSelector&) = delete;
  CSelector& operator=(const CSelector&) = delete;

  // Does `node` (never null) satisfy this selector.
  virtual bool Match(GumboNode* node) const;

  // The nodes of `node`'s subtree that `selector` accepts, in document order; only elements
  // are descended into.
  static std::vector<GumboNode*> MatchAll(const CSelector& selector, GumboNode* node);

  TKind Kind() const { return kind_; }
  bool OfType() const { return of_type_; }
  int32_t A() const { return a_; }
  int32_t B() const { return b_; }
  bool FromLast() const { return from_last_; }
  GumboTag Tag() const { return tag_; }

 protected:
  ~CSelector() override = default;

 private:
  bool MatchNth(const GumboNode* node) const;
  bool MatchOnly(const GumboNode* node) const;

  TKind kind_ = kAny;
  bool of_type_ = false;
  int32_t a_ = 0;
  int32_t b_ = 0;
  bool from_last_ = false;
  GumboTag tag_ = GUMBO_TAG_UNKNOWN;
};

// Releases a selector reference; SelectorPtr owns one.
struct SelectorReleaser {
  void operator()(CSelector* selector) const { selector->Release(); }
};
using SelectorPtr = std::unique_ptr<CSelector, SelectorReleaser>;

class CBinarySelector : public CSelector {
 public:
  enum TOperation : uint32_t {
    kUnion = 0,
    kIntersection = 1,
    kChild = 2,
    kDescendant = 3,
    kSibling = 4,
  };

  // Operands are retained; the caller keeps its own references.
  CBinarySelector(TOperation operation, CSelector* left, CSelector* right);
  // A sibling join: `adjacent` asks for the nearest previous element-like sibling.
  CBinarySelector(CSelector* left, CSelector* right, bool adjacent);

  bool Match(GumboNode* node) const override;

  const CSelector* Left() const { return left_; }
  const CSelector* Right() const { return right_; }
  TOperation Operation() const { return operation_; }
  bool Adjacent() const { return adjacent_; }

  // The sibling half of a sibling join: `node` is an element and an earlier sibling (the
  // nearest one that is no text, CDATA or comment, when adjacent) satisfies the left operand.
  bool MatchSibling(const GumboNode* node) const;

 protected:
  ~CBinarySelector() override;

 private:
  CSelector* left_;
  CSelector* right_;
  TOperation operation_;
  bool adjacent_ = false;
};

class CUnarySelector : public CSelector {
 public:
  enum TOperation : uint32_t {
    kNot = 0,
    kHasDescendant = 1,
    kHasChild = 2,
  };

  CUnarySelector(TOperation operation, CSelector* inner);

  bool Match(GumboNode* node) const override;

  const CSelector* Inner() const { return inner_; }
  TOperation Operation() const { return operation_; }

 protected:
  ~CUnarySelector() override;

 private:
  CSelector* inner_;
  TOperation operation_;
};

class CAttributeSelector : public CSelector {
 public:
  enum TOperation : uint32_t {
    kExists = 0,
    kEquals = 1,
    kIncludes = 2,
    kDashMatch = 3,
    kPrefix = 4,
    kSuffix = 5,
    kSubString = 6,
  };

  CAttributeSelector(TOperation operation, std::string key, std::string value);

  bool Match(GumboNode* node) const override;

  const std::string& Key() const { return key_; }
  const std::string& Value() const { return value_; }
  TOperation Operation() const { return operation_; }

 private:
  bool MatchValue(std::string_view value) const;

  std::string key_;
  std::string value_;
  TOperation operation_;
};

class CTextSelector : public CSelector {
 public:
  enum TOperation : uint32_t {
    kOwnContains = 0,
    kContains = 1,
  };

  // `value` is expected in lower case (the parser lower-cases it).
  CTextSelector(std::string value, TOperation operation);

  bool Match(GumboNode* node) const override;

  const std::string& Value() const { return value_; }
  TOperation Operation() const { return operation_; }

 private:
  std::string value_;
  TOperation operation_;
};

// Accepts elements whose start tag, as written in the source, satisfies a predicate.
class CTagRegexSelector : public CSelector {
 public:
  explicit CTagRegexSelector(std::function<bool(std::string_view)> predicate);

  bool Match(GumboNode* node) const override;

 private:
  std::function<bool(std::string_view)> predicate_;
};

// Accepts comment nodes.
class CCommentSelector : public CSelector {
 public:
  CCommentSelector() = default;

  bool Match(GumboNode* node) const override;
};

// Lower-cases each byte through the global locale's std::ctype<char>.
std::string LowerCase(std::string text);

}  // namespace GumboQuery

#endif  // GUMBO_QUERY_SELECTOR_H_
