// The nesting pre-scan against the reference copy of it kept in testing/: the same ranges and
// the same model depth for real pages, the fuzz corpora and generated deep and misnested markup,
// under the document's limits and under small ones that make the scan blank often.
#include <gtest/gtest.h>
#include <gumbo.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "gumbo_query/document.h"
#include "gumbo_query/nesting_scan.h"
#include "gumbo_query/tests/test_support.h"
#include "testing/gumbo_query/reference_nesting_scan.h"

namespace GumboQuery {
namespace {

using testing_support::Repeat;

// One way to run the scan. Both members go unchanged to the scan and to its reference, so a
// difference between the two plans comes from the code and not from the input.
struct Setting {
  ScanLimits limits;
  ScanMode mode;
};

// The settings, in the order ExpectSamePlans takes them. Large pages run in the first setting
// alone, so the entry at index 0 has to stay the document's limits in normal mode. The list is
// built on the first call and lives until the program ends, so the reference handed out stays
// valid.
const std::vector<Setting>& Settings() {
  static const std::vector<Setting> settings = {
      {CDocument::kLimits, ScanMode::kNormal},
      {CDocument::kLimits, ScanMode::kNoForeign},
      {CDocument::kLimits, ScanMode::kLeavesOnly},
      {ScanLimits{24, 4, 1000}, ScanMode::kNormal},
      {ScanLimits{24, 4, 1000}, ScanMode::kNoForeign},
      // Few attributes and a work budget small enough for the scan to take tags back.
      {ScanLimits{12, 3, 2, 4000, 1}, ScanMode::kNormal},
  };
  return settings;
}

// Whether the scan and its reference agree on `html` in the first `settings` settings; the first
// difference is reported with `name`.
void ExpectSamePlans(const std::string& name, const std::string& html,
                     size_t settings = Settings().size()) {
  // The loop walks a prefix of the list with an unchecked index, so `settings` must not be larger
  // than Settings().size(). The default argument gives the whole list of six; a caller that passes
  // 1 gets the document's limits in normal mode.
  for (size_t s = 0; s < settings; ++s) {
    const Setting& setting = Settings()[s];
    // Expected plans are worked out afresh for each page and not stored. A deliberate change to
    // the scan's rules therefore has to be made in the reference as well, or this comparison stops
    // on it.
    const BlankingPlan plan = PlanBlanking(html, setting.limits, setting.mode);
    const BlankingPlan expected = reference::PlanBlanking(html, setting.limits, setting.mode);
    // A failed ASSERT leaves this helper but not the test that called it, so a page reports its
    // first difference and the next page is still compared. The depth has its own check because it
    // can differ even where both plans hold equal ranges.
    ASSERT_EQ(plan.model_depth, expected.model_depth) << name << ", setting " << s;
    // The sizes have to match before the loop below, which indexes both lists with one counter; a
    // shorter reference list would otherwise be read past its end.
    ASSERT_EQ(plan.ranges.size(), expected.ranges.size()) << name << ", setting " << s;
    for (size_t i = 0; i < plan.ranges.size(); ++i) {
      // Ranges are compared by position, so the same ranges in another order count as a
      // difference.
      ASSERT_EQ(plan.ranges[i].offset, expected.ranges[i].offset) << name << ", setting " << s;
      ASSERT_EQ(plan.ranges[i].length, expected.ranges[i].length) << name << ", setting " << s;
    }
  }
}

std::string ReadFile(const std::filesystem::path& path) {
  // Binary mode keeps the bytes as stored, with no newline conversion, so offsets in a plan are
  // offsets in the file. A file that cannot be opened gives an empty string and is compared as
  // empty markup.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Collects the regular files at any depth below `root`; with `html_only`, those with one of three
// HTML extensions. The order is whatever the file system gives and may differ between machines. A
// missing `root` gives an empty list, and the caller decides what that means: the test of real
// pages skips, the test of the corpora fails.
std::vector<std::filesystem::path> FilesUnder(const std::filesystem::path& root, bool html_only) {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  // The error code takes the place of exceptions from the file system. If the root cannot be
  // opened, the loop does not start; if a later step fails, the loop ends and the files found so
  // far are kept. A range-based for would advance with the throwing increment.
  for (auto it = std::filesystem::recursive_directory_iterator(
           root, std::filesystem::directory_options::skip_permission_denied, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    // An error in this query just skips the entry: the increment that follows sets the code anew
    // before the loop condition looks at it.
    if (!it->is_regular_file(error)) continue;
    // The extension runs from the last dot and is compared with its case: page.html is taken,
    // while page.HTML and page.html.gz, whose extension is .gz, are passed over.
    const std::string extension = it->path().extension().string();
    if (html_only && extension != ".html" && extension != ".htm" && extension != ".xhtml") {
      continue;
    }
    files.push_back(it->path());
  }
  return files;
}

TEST(NestingScanReferenceTest, RealPagesGetTheSamePlans) {
  const std::vector<std::filesystem::path> pages = FilesUnder("/usr/share/doc", true);
  // What lies under this directory depends on the machine, so an empty list skips the test instead
  // of failing it.
  if (pages.empty()) GTEST_SKIP() << "no HTML under /usr/share/doc";
  // The largest pages in the document's setting alone, to keep the test short.
  constexpr size_t kLargePage = 200 << 10;
  for (const std::filesystem::path& page : pages) {
    const std::string html = ReadFile(page);
    // The limit of 200 << 10 is 204,800 bytes. A page of exactly that size still runs in all six
    // settings; one byte more brings it down to the first setting.
    ExpectSamePlans(page.string(), html, html.size() > kLargePage ? 1 : Settings().size());
  }
}

TEST(NestingScanReferenceTest, FuzzCorporaGetTheSamePlans) {
  // The directory comes from a macro that the build has to define. Files of any extension are
  // taken.
  const std::vector<std::filesystem::path> files = FilesUnder(MARDEL_FUZZ_DIR, false);
  // An empty list fails here, so a wrong directory cannot pass as a test with nothing to compare.
  // The check counts the files before the loop picks those that belong to a corpus.
  ASSERT_FALSE(files.empty());
  for (const std::filesystem::path& file : files) {
    // The directory directly above the file decides: a/corpus/x is compared, while a/corpus/sub/x
    // and a/x are not.
    if (file.parent_path().filename() != "corpus") continue;
    ExpectSamePlans(file.string(), ReadFile(file));
  }
}

// Tokens that drive every rule of the model: formatting elements and their adoption, tables
// and their parts, selects, forms, templates, foreign content and its breakouts, raw text,
// comments, character data and tags cut short.
const std::vector<std::string>& Tokens() {
  // The order matters. Every fifth generated page draws from the first 24 entries alone, which run
  // from <div> to </table>: blocks, inline and formatting elements and the bare table tags. An
  // entry added among them pushes another one out, and an entry added anywhere changes the
  // generated pages, because tokens are picked by remainder.
  static const std::vector<std::string> tokens = {"<div>",
                                                  "</div>",
                                                  "<span>",
                                                  "</span>",
                                                  "<p>",
                                                  "</p>",
                                                  "<b>",
                                                  "</b>",
                                                  "<i x=1>",
                                                  "</i>",
                                                  "<b class=a>",
                                                  "<a href=x>",
                                                  "</a>",
                                                  "<nobr>",
                                                  "</nobr>",
                                                  "<font color=red>",
                                                  "</font>",
                                                  "<u>",
                                                  "</u>",
                                                  "<em>",
                                                  "</em>",
                                                  "<s>",
                                                  "<table>",
                                                  "</table>",
                                                  "<tr>",
                                                  "</tr>",
                                                  "<td>",
                                                  "</td>",
                                                  "<th>",
                                                  "<tbody>",
                                                  "</tbody>",
                                                  "<caption>",
                                                  "</caption>",
                                                  "<colgroup>",
                                                  "<col>",
                                                  "<select>",
                                                  "</select>",
                                                  "<option>",
                                                  "</option>",
                                                  "<optgroup>",
                                                  "</optgroup>",
                                                  "<form>",
                                                  "</form>",
                                                  "<template>",
                                                  "</template>",
                                                  "<svg>",
                                                  "</svg>",
                                                  "<math>",
                                                  "</math>",
                                                  "<mi>",
                                                  "</mi>",
                                                  "<foreignObject>",
                                                  "</foreignObject>",
                                                  "<desc>",
                                                  "<title>",
                                                  "</title>",
                                                  "<annotation-xml encoding=\"text/html\">",
                                                  "<annotation-xml encoding=&#116;ext/html>",
                                                  "</annotation-xml>",
                                                  "<g>",
                                                  "</g>",
                                                  "<path/>",
                                                  "<svg/>",
                                                  "<li>",
                                                  "</li>",
                                                  "<ul>",
                                                  "</ul>",
                                                  "<dd>",
                                                  "<dt>",
                                                  "</dl>",
                                                  "<h1>",
                                                  "</h2>",
                                                  "<h3>",
                                                  "<button>",
                                                  "</button>",
                                                  "<ruby>",
                                                  "<rt>",
                                                  "<rp>",
                                                  "<rtc>",
                                                  "<script>x</script>",
                                                  "<script><!--<script></script>-->",
                                                  "<style>a</style>",
                                                  "<textarea>t</textarea>",
                                                  "<xmp>x</xmp>",
                                                  "<object>",
                                                  "</object>",
                                                  "<applet>",
                                                  "<marquee>",
                                                  "</marquee>",
                                                  "<html>",
                                                  "<head>",
                                                  "<body>",
                                                  "</body>",
                                                  "<frameset>",
                                                  "<img>",
                                                  "<br>",
                                                  "</br>",
                                                  "<input>",
                                                  "<isindex>",
                                                  "<hr>",
                                                  "<noscript>",
                                                  "</noscript>",
                                                  "<iframe>i</iframe>",
                                                  "<!-- c -->",
                                                  "<!-->",
                                                  "<!---->",
                                                  "</>",
                                                  "</ x>",
                                                  "<![CDATA[x]]>",
                                                  "<!doctype html>",
                                                  "<?x>",
                                                  "x",
                                                  " ",
                                                  "\n",
                                                  "text ",
                                                  "<",
                                                  "&amp;",
                                                  "<DIV>",
                                                  "<B>",
                                                  "<TaBle>",
                                                  "<div a b c d>",
                                                  "<b a=\"1\" b='2' c=3>",
                                                  "<a/>",
                                                  "<div/>",
                                                  "<p x=\"unterminated>",
                                                  "<plaintext>"};
  return tokens;
}

TEST(NestingScanReferenceTest, GeneratedMarkupGetsTheSamePlans) {
  // A fixed seed makes each run build the same pages. The standard fixes the number sequence of
  // mt19937, and taking a remainder avoids the library's distributions, whose results may differ
  // between implementations.
  std::mt19937 random(20261228);
  const std::vector<std::string>& tokens = Tokens();
  for (int page = 0; page < 300; ++page) {
    // Short pages of any tokens, long ones that nest, and some that hardly ever close.
    const int length = page % 3 == 0 ? 40 : page % 3 == 1 ? 600 : 3000;
    // Lengths repeat every three pages and vocabularies every five, so each pairing turns up
    // within 15 pages: page 0 has 40 draws from the 24 tokens, page 10 has 600 and page 5 has
    // 3000.
    const size_t vocabulary = page % 5 == 0 ? 24 : tokens.size();
    std::string html;
    for (int i = 0; i < length; ++i) {
      // The draw comes before the check for plaintext, so a dropped token still uses up its turn
      // and a page may hold fewer than `length` tokens.
      const std::string& token = tokens[random() % vocabulary];
      // The last token but plaintext: plaintext ends the markup.
      if (token == "<plaintext>" && i + 1 < length) continue;
      html += token;
    }
    // The page number in the name is enough to find a failing page again, but since the pages
    // share one generator, the earlier ones have to be generated first.
    ExpectSamePlans("generated page " + std::to_string(page), html);
  }
}

TEST(NestingScanReferenceTest, DeepAndWideMarkupGetsTheSamePlans) {
  // With 300 attributes a tag goes past the 256 that default ScanLimits allow. They share one name
  // on purpose or not at no cost: the scan counts repeated names too.
  const std::string attributes = Repeat(" a", 300);
  // Random tokens seldom repeat one pattern for long, so these pages do it by construction. Some
  // change course midway: in the page of <svg><g> the p leaves the svg content, and the 500 <g>
  // after it are plain unknown elements in HTML.
  const std::vector<std::string> pages = {
      Repeat("<div>", 5000),
      Repeat("<b>", 3000) + Repeat("<div>x", 500),
      Repeat("<a><div><a><p>", 700),
      Repeat("<table><object><b></table>x", 700),
      Repeat("<b><i><u><s><em><div></b>x", 300),
      Repeat("<div><b x=1><b x=2><b x=3></div>x", 300),
      Repeat("<svg><g>", 1000) + "<p>" + Repeat("<g>", 500),
      Repeat("<math><mi>", 800),
      Repeat("<select><option>", 600),
      Repeat("<template><tr>", 600),
      Repeat("<form><div><div></form>", 600),
      Repeat("<span>", 300) + Repeat("<form><input>", 100),
      "<div" + attributes + ">" + Repeat("<b" + attributes + ">", 50),
      Repeat("<td><div>", 1500),
      Repeat("<a><div><g><a><svg></t><style>", 50) + Repeat("<div>", 3000),
  };
  for (size_t i = 0; i < pages.size(); ++i) {
    // The name holds the index in the list above, counted from 0: "deep page 6" is the one that
    // starts with <svg><g>.
    ExpectSamePlans("deep page " + std::to_string(i), pages[i]);
  }
}

}  // namespace
}  // namespace GumboQuery
