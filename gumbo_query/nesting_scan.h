// Linear pre-scan of an HTML text that finds what a CDocument overwrites with spaces before gumbo
// parses it, so that gumbo's tree never nests deeper than the depth limits and no tag carries
// more than the attribute cap (gumbo's tree building is quadratic in nesting depth and its check
// for duplicate attributes in the attributes of a tag). A start tag that would open an element
// past its limit is blanked: the element is dropped and its content attaches at the cap, as a
// browser attaches elements at its depth cap. Blanked bytes stay in place, so every other node
// keeps its offsets.
//
// The scan models gumbo's stack of open elements, its list of formatting elements and its
// tokenizer's text states; where gumbo's rules are hard to follow it keeps elements open, so
// that it errs deep. Pure functions; any thread.
#ifndef GUMBO_QUERY_NESTING_SCAN_H_
#define GUMBO_QUERY_NESTING_SCAN_H_

#include <gumbo.h>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace GumboQuery {

// What the scan lets through. How deep an element may sit (the html element is at depth 1):
// elements that cannot hold other elements may reach the cap; the elements the page items read
// (forms, links, buttons, selects and options) one level less; every other element `reserve`
// levels less, so that a form padded in below deep nesting keeps its room. How many attributes
// a tag keeps. And how many stack steps gumbo may walk for the page's tags: `base_work` and
// `work_per_byte` for each byte up to the tag (a tag that would walk past that is blanked;
// reopening a formatting element counts as many steps as gumbo's cost of the clone).
struct ScanLimits {
  uint64_t max_depth = 256;
  uint64_t reserve = 16;
  uint64_t max_attributes = 256;
  uint64_t base_work = uint64_t{1} << 20;
  uint64_t work_per_byte = 4;
};

enum class ElementKind { kLeaf, kContent, kOther };

// The kind of an element of tag `tag`; `foreign` for svg and math content, where only a
// self-closing tag (`leaf_shape`) makes a leaf.
ElementKind KindOf(GumboTag tag, bool foreign, bool leaf_shape);
uint64_t DeepestAllowed(const ScanLimits& limits, ElementKind kind);

struct ByteRange {
  size_t offset;
  size_t length;
};

// What the scan decides for a page.
enum class ScanMode {
  kNormal,
  kNoForeign,   // also blanks every svg and math start tag
  kLeavesOnly,  // blanks every start tag but those of elements without element children
};

struct BlankingPlan {
  std::vector<ByteRange> ranges;  // in page order
  // The deepest element (or template) the model expects in gumbo's tree of the blanked text.
  // Meant to err deep, it can still fall short on contrived misnested markup, which is why the
  // document measures the tree it gets. Past the cap where gumbo reopens formatting elements for
  // text, which no blanking can prevent.
  uint64_t model_depth = 2;
};

BlankingPlan PlanBlanking(std::string_view html, const ScanLimits& limits,
                          ScanMode mode = ScanMode::kNormal);

}  // namespace GumboQuery

#endif  // GUMBO_QUERY_NESTING_SCAN_H_
