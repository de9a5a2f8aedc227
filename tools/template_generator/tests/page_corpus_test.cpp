/*
 * Checks how a directory of page pairs is loaded: a .ur file holding the url beside an .html file
 * holding the page, which may be encoded. LoadHtmls appends an Html record and a url entry for
 * each accepted page, in parallel lists; LoadHtmlGroups gathers the entries by node keys, so that
 * pages of the same structure come together. Both trace a pair they cannot use at level 500 and
 * progress at level 700, and end with the number of doubled urls. The tests write their corpus
 * into a directory that lasts only as long as the TestCorpus object.
 */
#include "tools/template_generator/page_corpus.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/data_type.h"
#include "testing/web_analysis/recording_tracer.h"
#include "tools/template_generator/testing/test_corpus.h"
#include "web_analysis/classification/node_keys.h"
#include "web_analysis/classification/node_list.h"
#include "web_analysis/node_records.h"

namespace web_analysis {
namespace classification {
namespace {

using template_generator_testing::CorpusPage;
using template_generator_testing::EncodeBase64;
using template_generator_testing::TestCorpus;
using web_testing::RecordingTracer;
using web_testing::TracedLine;

const std::string kPage = "<p>page</p>";

// `text` with every "{dir}" replaced by the corpus directory.
std::string InCorpus(std::string text, const TestCorpus& corpus) {
  const std::string mark = "{dir}";
  // The search goes on after the inserted directory, so a path that itself held the mark would not
  // be replaced again.
  for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at)) {
    text.replace(at, mark.size(), corpus.Directory());
    at += corpus.Directory().size();
  }
  return text;
}

std::vector<std::string> LinesAt(const RecordingTracer& tracer, int level) {
  std::vector<std::string> texts;
  for (const TracedLine& line : tracer.Lines()) {
    if (line.level == level) texts.push_back(line.text);
  }
  return texts;
}

std::string NodeKeysOf(const std::string& html) {
  std::vector<GumboQuery::CNode> nodes;
  // The document stays in scope until the keys are joined, because the nodes point into it.
  // Inserted html, head and body nodes are included, as in the keys the groups are stored under.
  const auto document = ParseHtmlNodes(html, true, nodes);
  return JoinNodeKeys(nodes);
}

// One corpus with what both loaders must make of it. A doubled url is only counted, so it belongs
// in doubled and not in warnings.
struct LoadCase {
  std::string name;
  std::vector<CorpusPage> pages;
  DataType::Value encoding;
  // Level-500 lines, "{dir}" standing for the corpus directory.
  std::vector<std::string> warnings;
  // Urls of the accepted pages in listing order.
  std::vector<std::string> urls;
  uint64_t doubled = 0;
};

// Each pair is accepted or traced and skipped, the same way by both loaders.
TEST(PageCorpusTest, BothLoadersAcceptOrSkipEachPair) {
  // A url loses the blanks around it and then a single closing slash: /x/ gives /x and /y// gives
  // /y/. Two urls are equal when they agree after this.
  const std::string url = "https://a.example";
  // The warnings show the order of checks. The url is tested first, so a doubled url with a blank
  // or absent page gives no warning; the page file, its decoding and a blank result follow. A url
  // is remembered only when its page is accepted: in the third case a, b and c fail with the same
  // url, d is still taken, and only e counts as doubled.
  const std::vector<LoadCase> cases = {
      {"url trimmed, one slash removed",
       {{"a", "  https://a.example/x/ \n", kPage}, {"b", "\thttps://a.example/y//", kPage}},
       DataType::String,
       {},
       {"https://a.example/x", "https://a.example/y/"}},
      {"first of two equal urls wins, the other's page is never read",
       {{"a", url + "/", kPage}, {"b", url, " "}, {"c", "", kPage, {}, {}, true, ".ur", true}},
       DataType::String,
       {},
       {url},
       2},
      {"a url is seen once its page is accepted",
       {{"a", url, kPage, {}, {}, true},
        {"b", url, " "},
        {"c", url, EncodeBase64(kPage) + "\n"},
        {"d", url, kPage, DataType::Base64},
        {"e", url, kPage, DataType::Base64}},
       DataType::Base64,
       {"File is not exists: [{dir}/a.html]", "Empty html: path={dir}/b.html",
        "Incorrect base64 encoding: [{dir}/c.ur][https://a.example]"},
       {url},
       1},
      {"page file missing",
       {{"a", url, kPage, {}, {}, true}},
       DataType::String,
       {"File is not exists: [{dir}/a.html]"},
       {}},
      {"only the extension .ur is listed",
       {{"a", url, kPage, {}, {}, {}, ".url"},
        {"b", url, kPage, {}, {}, {}, ".ur.bak"},
        {"c", url, kPage, {}, {}, {}, ".UR"},
        {"d", url, kPage, {}, {}, {}, "ur"}},
       DataType::String,
       {},
       {}},
      {"blank page",
       {{"a", url, " \r\n\t\n"}},
       DataType::String,
       {"Empty html: path={dir}/a.html"},
       {}},
      {"a byte-order mark alone is blank",
       {{"a", url, "\n", {}, true}},
       DataType::String,
       {"Empty html: path={dir}/a.html"},
       {}},
      {"base64 with a final line break",
       {{"a", url, EncodeBase64(kPage) + "\n"}},
       DataType::Base64,
       {"Incorrect base64 encoding: [{dir}/a.ur][https://a.example]"},
       {}},
      {"base64 decoding to a byte-order mark and blanks",
       {{"a", url, "\xEF\xBB\xBF \n", DataType::Base64}},
       DataType::Base64,
       {"Incorrect base64 encoding: {dir}/a.html"},
       {}},
      {"hex of odd length",
       {{"a", url, "abcde"}},
       DataType::Hex,
       {"Exception: [Odd length: 5][{dir}/a.ur][https://a.example]"},
       {}},
      {"hex with a bad digit",
       {{"a", url, "3c7z"}},
       DataType::Hex,
       {"Exception: [Invalid hex digit: 122][{dir}/a.ur][https://a.example]"},
       {}},
      {"hex decoding to blanks",
       {{"a", url, " \t\n", DataType::Hex}},
       DataType::Hex,
       {"Incorrect base64 encoding: {dir}/a.html"},
       {}},
      {"decoded pages, byte-order marks inside and outside",
       {{"a", url + "/a", "\xEF\xBB\xBF" + kPage, DataType::Base64, true},
        {"b", url + "/b", kPage, DataType::Base64}},
       DataType::Base64,
       {},
       {url + "/a", url + "/b"}},
      {"hex pages", {{"a", url, kPage, DataType::Hex, true}}, DataType::Hex, {}, {url}},
      {"plain page after a byte-order mark",
       {{"a", url, kPage, {}, true}},
       DataType::String,
       {},
       {url}},
      {"other encodings read the file as it is",
       {{"a", url, kPage}},
       static_cast<DataType::Value>(7),
       {},
       {url}},
  };
  // Decoding failures, such as a line break after base64 text, name the .ur file and the url,
  // while a page that is absent, blank, or blank once decoded is reported by the page's path. A
  // bad hex digit is given by its character code, 122 for z. The encoding value 7 matches no
  // decoder, and the file is read as it is.
  for (const LoadCase& c : cases) {
    const TestCorpus corpus(c.pages);
    std::vector<std::string> warnings;
    for (const std::string& warning : c.warnings) warnings.push_back(InCorpus(warning, corpus));
    const std::string doubled = "Doubled urls: " + std::to_string(c.doubled);

    auto tracer = std::make_shared<RecordingTracer>();
    UrlsInfo urls_info;
    Htmls htmls;
    LoadHtmls(corpus.Directory(), c.encoding, urls_info, htmls, tracer);
    EXPECT_EQ(LinesAt(*tracer, 500), warnings) << c.name;
    EXPECT_EQ(LinesAt(*tracer, 700).back(), doubled) << c.name;
    std::vector<std::string> urls;
    for (const UrlPath& entry : urls_info) urls.push_back(entry.first);
    EXPECT_EQ(urls, c.urls) << c.name;

    // The second loader must start from an empty trace, or the first one's warnings would be
    // counted twice.
    tracer->Clear();
    HtmlGroups groups;
    UrlPaths urlPaths;
    LoadHtmlGroups(corpus.Directory(), c.encoding, groups, urlPaths, tracer);
    EXPECT_EQ(LinesAt(*tracer, 500), warnings) << c.name;
    EXPECT_EQ(LinesAt(*tracer, 700).back(), doubled) << c.name;
    // Every accepted page holds kPage once decoded.
    EXPECT_EQ(urlPaths.size(), c.urls.size()) << c.name;
    for (size_t i = 0; i < urls_info.size(); ++i) {
      EXPECT_EQ(urlPaths[urls_info[i].first], urls_info[i].second) << c.name;
      EXPECT_EQ(htmls[i]->text, kPage) << c.name;
      EXPECT_EQ(htmls[i]->hash, Sha256Hex(kPage)) << c.name;
    }
    // The accepted pages of a case decode to the same text and so share one group, whose entries
    // keep the listing order.
    if (!c.urls.empty()) {
      ASSERT_EQ(groups.size(), 1u) << c.name;
      EXPECT_EQ(groups.begin()->first, NodeKeysOf(kPage)) << c.name;
      EXPECT_EQ(groups.begin()->second, urls_info) << c.name;
    }
  }
}

// Parse errors of any number fail no page: one of 5,000 is taken like any other.
TEST(PageCorpusTest, APageOfManyParseErrorsIsTaken) {
  const std::string url = "https://a.example";
  // To an HTML parser each surplus < is text and a parse error, which makes thousands of errors in
  // one short page.
  const std::string page = std::string(5000, '<') + "div>";
  const TestCorpus corpus({{"a", url, page}});
  auto tracer = std::make_shared<RecordingTracer>();
  UrlsInfo urls_info;
  Htmls htmls;
  LoadHtmls(corpus.Directory(), DataType::String, urls_info, htmls, tracer);
  EXPECT_TRUE(LinesAt(*tracer, 500).empty());
  ASSERT_EQ(urls_info.size(), 1u);
  EXPECT_EQ(urls_info[0].first, url);
  EXPECT_EQ(htmls[0]->text, page);
  HtmlGroups groups;
  UrlPaths urlPaths;
  LoadHtmlGroups(corpus.Directory(), DataType::String, groups, urlPaths, tracer);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups.begin()->first, NodeKeysOf(page));
}

// Ids follow the caller's list, parallel to urls_info, in byte-wise order of the URL files.
TEST(PageCorpusTest, RecordsAreNumberedInListingOrder) {
  const TestCorpus corpus({{"b", "u1", "<i>1</i>"},
                           {"a", "u0", "<b>0</b>"},
                           {"c", "u2", " "},
                           {"B", "uB", "<u>B</u>"},
                           {"d", "u3", "<s>3</s>"}});
  auto tracer = std::make_shared<RecordingTracer>();
  // The lists already hold one entry, which the loader must keep and number on from: B, a, b and d
  // get ids 1 to 4. The blank page c uses up no id, and B comes first because its byte is less
  // than that of a.
  UrlsInfo urls_info = {{"earlier", "earlier.html"}};
  Htmls htmls = {std::make_shared<Html>(0, "earlier")};
  LoadHtmls(corpus.Directory(), DataType::String, urls_info, htmls, tracer);

  const std::vector<std::string> stems = {"earlier", "B", "a", "b", "d"};
  const std::vector<std::string> texts = {"earlier", "<u>B</u>", "<b>0</b>", "<i>1</i>",
                                          "<s>3</s>"};
  ASSERT_EQ(htmls.size(), stems.size());
  ASSERT_EQ(urls_info.size(), stems.size());
  for (size_t i = 1; i < stems.size(); ++i) {
    EXPECT_EQ(htmls[i]->id, i);
    EXPECT_EQ(htmls[i]->text, texts[i]);
    EXPECT_EQ(urls_info[i].second, corpus.PageFile(stems[i]));
  }
  EXPECT_EQ(urls_info[1].first, "uB");
  const std::vector<std::string> progress = LinesAt(*tracer, 700);
  EXPECT_EQ(progress.front(), "Loading files...");
  // LoadHtmls traces no line per file, so only the opening line and the doubled count remain.
  EXPECT_EQ(progress.size(), 2u);

  // Without a tracer the same corpus loads alike.
  Htmls untraced;
  UrlsInfo untracedUrls;
  LoadHtmls(corpus.Directory(), DataType::String, untracedUrls, untraced, nullptr);
  EXPECT_EQ(untraced.size(), 4u);
  EXPECT_EQ(untracedUrls, UrlsInfo(urls_info.begin() + 1, urls_info.end()));
}

std::vector<CorpusPage> NumberedPages(size_t count) {
  std::vector<CorpusPage> pages;
  for (size_t i = 0; i < count; ++i) {
    // Two digits make the byte-wise order of the names the numeric one; without the zero p10 would
    // come before p2. This holds for up to 100 pages.
    const std::string number = (i < 10 ? "0" : "") + std::to_string(i);
    pages.push_back({"p" + number, "https://a.example/" + number,
                     i % 2 == 0 ? "<p>" + number + "</p>" : "<div><b>" + number + "</b></div>"});
  }
  return pages;
}

TEST(PageCorpusTest, GroupsByStructureWithProgress) {
  const TestCorpus corpus(NumberedPages(25));
  auto tracer = std::make_shared<RecordingTracer>();
  // The loader adds to the groups it is given, so this one must survive beside the two new ones.
  HtmlGroups groups = {{"earlier", {{"u", "p"}}}};
  UrlPaths urlPaths;
  LoadHtmlGroups(corpus.Directory(), DataType::String, groups, urlPaths, tracer);

  std::vector<std::string> expected = {"Loading files..."};
  std::vector<UrlPath> even, odd;
  for (size_t i = 0; i < 25; ++i) {
    const std::string number = (i < 10 ? "0" : "") + std::to_string(i);
    expected.push_back("pathUrl=" + corpus.UrlFile("p" + number));
    // A progress line follows the tenth and twentieth pair, with its share of the whole listing:
    // 10 of 25 is 40%.
    if (i == 9) expected.push_back("[progress] 10 (40.000000%)");
    if (i == 19) expected.push_back("[progress] 20 (80.000000%)");
    (i % 2 == 0 ? even : odd)
        .push_back({"https://a.example/" + number, corpus.PageFile("p" + number)});
  }
  expected.push_back("Doubled urls: 0");
  EXPECT_EQ(LinesAt(*tracer, 700), expected);
  EXPECT_TRUE(LinesAt(*tracer, 500).empty());

  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups.at("earlier").size(), 1u);
  // The key holds node types and tags but not the text, so any content serves to find the group.
  EXPECT_EQ(groups.at(NodeKeysOf("<p>x</p>")), even);
  EXPECT_EQ(groups.at(NodeKeysOf("<div><b>x</b></div>")), odd);
  EXPECT_EQ(urlPaths.size(), 25u);
  EXPECT_EQ(urlPaths.at("https://a.example/24"), corpus.PageFile("p24"));
}

// Every pair counts towards progress except one whose page text is unusable.
TEST(PageCorpusTest, ProgressSkipsUnusablePages) {
  std::vector<CorpusPage> pages = NumberedPages(12);
  pages[1].page = "\n";          // not counted
  pages[2].noPageFile = true;    // counted
  pages[4].duplicateUrl = true;  // of the accepted pages[3]: counted
  const TestCorpus corpus(pages);
  auto tracer = std::make_shared<RecordingTracer>();
  HtmlGroups groups;
  UrlPaths urlPaths;
  LoadHtmlGroups(corpus.Directory(), DataType::String, groups, urlPaths, tracer);

  const std::vector<std::string> lines = LinesAt(*tracer, 700);
  ASSERT_EQ(lines.size(), 1u + 12 + 1 + 1);
  // Page 1 is not counted, so the tenth counted pair is p10, the eleventh listed. The share is
  // still taken of the 12 listed pairs: 10 / 12 = 83.33%.
  EXPECT_EQ(lines[11], "pathUrl=" + corpus.UrlFile("p10"));
  EXPECT_EQ(lines[12], "[progress] 10 (83.333333%)");
  EXPECT_EQ(lines.back(), "Doubled urls: 1");
  // Of the 12 pairs, pages 1, 2 and 4 are not accepted.
  EXPECT_EQ(urlPaths.size(), 9u);
}

TEST(PageCorpusTest, MissingDirectoryEndsTheLoad) {
  // The temporary corpus deletes its directory at the end of this statement, which leaves a path
  // that does not exist.
  const std::string missing = TestCorpus({}).Directory();  // removed again
  UrlsInfo urls_info;
  Htmls htmls;
  EXPECT_THROW(LoadHtmls(missing, DataType::String, urls_info, htmls, nullptr),
               boost::filesystem::filesystem_error);
  HtmlGroups groups;
  UrlPaths urlPaths;
  EXPECT_THROW(LoadHtmlGroups(missing, DataType::String, groups, urlPaths, nullptr),
               boost::filesystem::filesystem_error);
}

TEST(PageCorpusTest, LoadHtmlDecodesOnePageFile) {
  // The first file has a byte-order mark before the base64 text and another inside it; both are
  // dropped. The hex page shows that a line break at the end of the decoded page is kept.
  const TestCorpus corpus({{"a", "u", "\xEF\xBB\xBF<p>x</p>", DataType::Base64, true},
                           {"b", "u", "<p>x</p>\n", DataType::Hex}});
  EXPECT_EQ(LoadHtml(corpus.PageFile("a"), DataType::Base64, nullptr), "<p>x</p>");
  EXPECT_EQ(LoadHtml(corpus.PageFile("b"), DataType::Hex, nullptr), "<p>x</p>\n");
  // Read as plain text, the encoded file is the page.
  EXPECT_EQ(LoadHtml(corpus.PageFile("b"), DataType::Binary, nullptr),
            std::string("3c703e783c2f703e0a"));
  // A file that cannot be opened reads as empty.
  auto tracer = std::make_shared<RecordingTracer>();
  EXPECT_EQ(LoadHtml(corpus.PageFile("none"), DataType::String, tracer), std::nullopt);
  EXPECT_EQ(tracer->Texts(),
            std::vector<std::string>{"Empty html: path=" + corpus.PageFile("none")});
}

}  // namespace
}  // namespace classification
}  // namespace web_analysis
