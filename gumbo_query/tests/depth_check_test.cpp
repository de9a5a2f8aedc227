#include "gumbo_query/depth_check.h"

#include <gtest/gtest.h>
#include <gumbo.h>

#include <string>
#include <vector>

#include "gumbo_query/tests/test_support.h"

namespace GumboQuery {
namespace {

using testing_support::Repeat;

// The texts CheckDepth would blank in the tree gumbo builds for `html`, and its depth.
struct Checked {
  uint64_t depth;
  std::vector<std::string> blanked;
};

Checked Check(const std::string& html, const ScanLimits& limits) {
  GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, html.data(), html.size());
  const DepthCheck check = CheckDepth(*output, html, limits);
  gumbo_destroy_output(&kGumboDefaultOptions, output);
  Checked checked{check.depth, {}};
  for (const ByteRange& range : check.ranges) {
    checked.blanked.push_back(html.substr(range.offset, range.length));
  }
  return checked;
}

// With max_depth 24 and reserve 4, html is depth 1 and body 2: a div may sit at depth 20, a form
// (it holds a page item) at 23, an element without element children at 24.
constexpr ScanLimits kSmall{24, 4, 1000};

TEST(DepthCheckTest, BlanksEachElementPastTheLimitOfItsKind) {
  struct Row {
    std::string html;
    uint64_t depth;
    std::vector<std::string> blanked;
  };
  const std::vector<Row> rows = {
      // 18 divs reach depth 20, the limit of an element that holds others.
      {Repeat("<div>", 17) + "<div><b>x</b></div>", 21, {}},
      {Repeat("<div>", 18) + "<div><b>x</b></div>", 22, {"<div>"}},
      // Every div below the first one past the limit is blanked too; the leaf stays.
      {Repeat("<div>", 18) + "<p><i><b>x</b></i></p>", 23, {"<p>", "<i>"}},
      // A form may sit three levels deeper than a div, a leaf four.
      {Repeat("<div>", 18) + "<form><input></form>", 22, {}},
      {Repeat("<div>", 18) + "<span><form><input></form></span>", 23, {"<span>"}},
      {Repeat("<div>", 18) + "<s><s><s><s><b></b></s></s></s></s>",
       25,
       {"<s>", "<s>", "<s>", "<s>"}},
  };
  for (const Row& row : rows) {
    const Checked checked = Check(row.html, kSmall);
    EXPECT_EQ(checked.depth, row.depth) << row.html;
    EXPECT_EQ(checked.blanked, row.blanked) << row.html;
  }
}

TEST(DepthCheckTest, DefaultLimitsLeaveShallowPagesAlone) {
  const Checked checked = Check("<p><a href=x><b>y</b></a></p><table><tr><td>z</table>", {});
  EXPECT_EQ(checked.depth, 6u);
  EXPECT_TRUE(checked.blanked.empty());
}

}  // namespace
}  // namespace GumboQuery
