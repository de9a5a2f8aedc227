// CDocument: one page parsed by gumbo into an HTML5 tree, owned with the text it was parsed
// from (the tree points into that text). Markup nesting past the depth cap and attributes past
// the attribute cap are overwritten with spaces before gumbo reads them, so that the tree is
// flattened at the cap as a browser flattens it and every other node keeps its byte offsets.
// The document parses a text shared with it in place while nothing of it needs blanking, and a
// copy of its own otherwise (a text passed by reference or pointer is always copied); either
// way it holds the bytes its tree points into. The depth check of its parse lists the tree's
// nodes on the way, and the document hands that list out once (TakeNodeList), so that the
// page's node list needs no second walk. Parsed once, then searched many times; handles
// and selections taken from it are valid until it is parsed again, reset or destroyed. One
// thread at a time; concurrent reads of a parsed document are harmless.
#ifndef GUMBO_QUERY_DOCUMENT_H_
#define GUMBO_QUERY_DOCUMENT_H_

#include <gumbo.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gumbo_query/gumbo_arena.h"
#include "gumbo_query/gumbo_trap.h"
#include "gumbo_query/nesting_scan.h"
#include "gumbo_query/node.h"
#include "gumbo_query/object.h"
#include "gumbo_query/selection.h"

namespace GumboQuery {

class CSelector;

class CDocument : public CObject {
 public:
  // No element of the tree sits deeper than this (the html element is at depth 1), and a tag
  // keeps only its first kMaxAttributes attributes: gumbo's tree building is quadratic in
  // depth and its check for duplicate attributes in the attributes of a tag. What gumbo's walks
  // cost for the page's tags is held to a budget that grows with the page (kLimits).
  static constexpr uint64_t kMaxNestingDepth = 256;
  static constexpr uint64_t kMaxAttributes = 256;
  static constexpr ScanLimits kLimits{kMaxNestingDepth, 16, kMaxAttributes, uint64_t{1} << 20, 4};

  explicit CDocument(const GumboOptions& options = kGumboDefaultOptions);
  CDocument(CDocument&& other) noexcept;
  CDocument& operator=(CDocument&& other) noexcept;
  CDocument(const CDocument&) = delete;
  CDocument& operator=(const CDocument&) = delete;
  ~CDocument() override;

  // Replaces the tree; any number of parse errors is accepted, and no page is refused for
  // its shape: a copy that stops gumbo on one of its assertions, passes the budget or would
  // not come out flat enough is parsed again flattened further (without its svg and math
  // markup, then with only the elements that hold no elements, at last without markup), each
  // parse with the page's budget. Throws std::runtime_error "HTML parsing failed (OOM)" when an
  // allocation fails, or when even the last parse needs more memory than the budget, and "HTML
  // parsing failed (max errors reached)" when it runs past the time budget; the document then
  // holds no tree.
  void Parse(const std::string& html);
  void Parse(const char* html, size_t length);
  void Parse(const char* html);
  // Parses the first `length` bytes of `text` (all of it when shorter) without copying them
  // unless a range must be blanked; the document keeps a reference to `text`, whose bytes must
  // not change while it does. A null `text` parses as the empty text.
  void Parse(std::shared_ptr<const std::string> text, size_t length);

  // The searches and Root throw std::runtime_error "document not initialized" without a tree.
  CNode Root() const;
  CSelection Find(const std::string& selector) const;
  CSelection Find(const CSelector& selector) const;
  CSelection FindByTag(std::function<bool(std::string_view)> predicate) const;
  CSelection FindComments() const;

  void Reset();

  // The text the current tree was parsed from (offsets of nodes index into it).
  std::string_view Source() const { return std::string_view(source_, source_size_); }

  // The node list the depth check of the current tree's parse made (CheckDepth's `nodes`: the
  // root element and the nodes below it, parser-inserted ones included), handed out once: empty
  // once taken, or when it could not be made. Not a read: only the thread that uses the
  // document may call it.
  std::vector<CNode> TakeNodeList() const;

 private:
  const GumboOutput& Checked() const;
  // Makes the source the held text as given (no copy) or, when `ranges` is not empty, a
  // copy of it with the ranges blanked.
  void UseText(const std::vector<ByteRange>& ranges);
  // The source as a buffer of the document's own: a copy of the held text, unless the source
  // is that copy already (its blanked ranges stay).
  char* BlankableSource();
  // After a parse that kept its tree: holds only the bytes the tree points into.
  void KeepSource();
  // Parses the source as it stands (blanking it further while the tree nests too deep) and
  // keeps the tree if it is flat enough; otherwise answers why not (kNone: still too deep).
  // Throws on an allocation failure.
  ParseFailure ParseSource();

  GumboOutput* tree_ = nullptr;
  GumboOptions options_;
  // The text as given, held while the document is parsed from it. Both it and the copy are
  // heap buffers, so that a move keeps the bytes the tree points into at the same address.
  std::shared_ptr<const std::string> text_;
  size_t text_size_ = 0;             // the parsed prefix of text_
  std::unique_ptr<char[]> blanked_;  // the text with ranges blanked, when some are
  const char* source_ = nullptr;     // what gumbo parsed: text_ or blanked_
  size_t source_size_ = 0;
  mutable std::vector<CNode> nodes_;  // the tree's node list, until TakeNodeList
  GumboArena arena_;
};

}  // namespace GumboQuery

#endif  // GUMBO_QUERY_DOCUMENT_H_
