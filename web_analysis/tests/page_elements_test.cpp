/*
 * Checks the functions that read titles, links, images, inputs, favicon links, comments and the
 * language out of a parsed page. Small fixed pages pin the rules of each one. Random pages, and
 * HTML files found on the machine, then compare the results with plain selector searches of the
 * whole document. GetInputs has two forms, one taking the document and one taking a collected node
 * list, and both must give the same inputs in the same order.
 */
#include "web_analysis/html/page_elements.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "gumbo_query/document.h"
#include "gumbo_query/selection.h"
#include "web_analysis/classification/node_list.h"
#include "web_analysis/classification/tests/test_support.h"

namespace web_analysis {
namespace html {
namespace {

using List = std::vector<std::string>;

// The getters return strings of their own, so the temporary document may be passed straight to
// them.
GumboQuery::CDocument Parse(const std::string& page) {
  GumboQuery::CDocument document;
  document.Parse(page);
  return document;
}

TEST(PageElementsTest, TitlesLinksImagesAndComments) {
  // The parser ends the head at the first img, so both images land in the body. The comment before
  // the html tag lies outside the root element and is not reported.
  const auto document = Parse(
      "<!--before--><html><head><title>One <b>x</b></title><title></title>"
      "<link href=\"a.css\"><link><link href=\"\"><img src=\"head.png\"></head>"
      "<body><!--in body--><img src=\"b.png\"><img src=\"\"><img>"
      "<link href=\"body.css\"></body></html>");
  // Markup inside a title is plain text to the parser and comes back as written. An empty title is
  // kept, whereas empty href and src values are dropped.
  EXPECT_EQ(GetHeaderTitles(document), (List{"One <b>x</b>", ""}));
  EXPECT_EQ(GetHeadLinks(document), (List{"a.css"}));
  EXPECT_EQ(GetImageSources(document), (List{"head.png", "b.png"}));
  EXPECT_EQ(GetComments(document), (List{"in body"}));
}

TEST(PageElementsTest, WithoutAHeadTitleTheFirstTitleABrowserShows) {
  struct Case {
    const char* page;
    List titles;
  };
  // In the first page the div has already opened the body, so the later head tag is ignored and
  // the title ends up in the body. That is when the fallback applies: it takes one title only (T1,
  // not T2) and passes over titles of svg images. A title in the head rules the fallback out.
  const Case cases[] = {
      {"<div>text</div><html><head><title>Moved</title></head><body></body></html>", {"Moved"}},
      {"<body><svg><title>icon</title></svg><title>T1</title><title>T2</title></body>", {"T1"}},
      {"<body><svg><title>icon</title></svg></body>", {}},
      {"<head><title>Head</title></head><body><title>Body</title></body>", {"Head"}},
  };
  for (const Case& c : cases) EXPECT_EQ(GetHeaderTitles(Parse(c.page)), c.titles) << c.page;
}

TEST(PageElementsTest, InputsNeedAValueOrAPlaceholder) {
  const auto document = Parse(
      "<body><input value=\"\"><input><input placeholder=\"Password\">"
      "<input value=\"v\" placeholder=\"\"></body>");
  // Presence of the attribute decides, not its content: value="" is listed with an empty string,
  // while an absent attribute stays unset. Only the bare input is skipped, so four inputs give
  // three entries.
  const auto inputs = GetInputs(document);
  ASSERT_EQ(inputs.size(), 3u);
  EXPECT_EQ(inputs[0].value, std::string());
  EXPECT_FALSE(inputs[0].placeholder);
  EXPECT_FALSE(inputs[1].value);
  EXPECT_EQ(inputs[1].placeholder, "Password");
  EXPECT_EQ(inputs[2].value, "v");
  EXPECT_EQ(inputs[2].placeholder, std::string());
}

TEST(PageElementsTest, FaviconCandidates) {
  struct Case {
    const char* link;
    bool candidate;
  };
  // The rel value is compared as a whole and by case, so "Icon" and "icon foo" fail. The href must
  // end in a lower-case image extension with something before it: "a.jpeg" passes, while ".jpeg"
  // and "/f.ico?v=1" do not.
  const Case cases[] = {
      {"<link rel=\"icon\" href=\"/favicon.ico\">", true},
      {"<link rel=\"shortcut icon\" href=\"f.png\">", true},
      {"<link rel=\"mask-icon\" href=\"m.svg\">", true},
      {"<link rel=\"icon\" href=\"a.jpeg\">", true},
      {"<link rel=\"icon\" href=\"x.gif\">", true},
      {"<link rel=\"Icon\" href=\"/favicon.ico\">", false},
      {"<link rel=\"shortcut Icon\" href=\"/favicon.ico\">", false},
      {"<link rel=\"icon foo\" href=\"/favicon.ico\">", false},
      {"<link rel=\"icon\" href=\"/favicon.ICO\">", false},
      {"<link rel=\"icon\" href=\".png\">", false},
      {"<link rel=\"icon\" href=\".jpeg\">", false},
      {"<link rel=\"icon\" href=\"/f.ico?v=1\">", false},
      {"<link rel=\"icon\">", false},
      {"<link href=\"/favicon.ico\">", false},
      {"<link rel=\"apple-touch-icon\" href=\"/a.png\">", false},
  };
  for (const Case& c : cases) {
    const auto candidates = GetFaviconCandidates(Parse(std::string("<head>") + c.link));
    EXPECT_EQ(candidates.size(), c.candidate ? 1u : 0u) << c.link;
  }
  // Addresses come back in page order exactly as written, with the blank and the missing scheme
  // left in place.
  EXPECT_EQ(GetFaviconCandidates(Parse("<head><link rel=icon href=\"/a b.ico\">"
                                       "<link rel=icon href=\"//c.example/x.png\">")),
            (List{"/a b.ico", "//c.example/x.png"}));
}

// Only lang on the root element counts. An empty one is the same as none, and neither xml:lang nor
// the lang of an element further down replaces it.
TEST(PageElementsTest, LanguageIsTheRootsNonEmptyLang) {
  EXPECT_EQ(GetPageLanguage(Parse("<html lang=\"en-GB\"><p lang=\"de\">")), "en-GB");
  EXPECT_FALSE(GetPageLanguage(Parse("<html lang=\"\">")));
  EXPECT_FALSE(GetPageLanguage(Parse("<html xml:lang=\"en\">")));
  EXPECT_FALSE(GetPageLanguage(Parse("<p lang=\"de\">")));
}

// The head items search the head element alone, the inputs walk the body and the language
// reads the root: the same answers as the searches of the whole document they replaced.
TEST(PageElementsTest, HeadSearchesAnswerAsWholeDocumentSearches) {
  // With a null attribute this collects each node's text; otherwise it collects the value from
  // each node that has the attribute. Empty values are included, so the caller must filter them.
  auto texts = [](const GumboQuery::CSelection& selection, const char* attribute) {
    List found;
    for (uint64_t i = 0; i < selection.NodeCount(); ++i) {
      std::string value;
      if (attribute == nullptr) {
        found.push_back(selection.NodeAt(i).Text());
      } else if (selection.NodeAt(i).GetAttribute(attribute, value)) {
        found.push_back(value);
      }
    }
    return found;
  };
  std::mt19937 random(11);
  for (int n = 0; n < 400; ++n) {
    std::string page = testing_support::RandomPage(random);
    // Half of the pages are sure to start with a title and a link in the head, so the head
    // searches have something to find. The lang on the link must not be taken for the page's
    // language.
    if (n % 2 == 0) page = "<head><title>t</title><link rel=icon href=a.png lang=x>" + page;
    const auto document = Parse(page);
    List titles = texts(document.Find("html head title"), nullptr);
    const GumboQuery::CSelection anywhere = document.Find("title");
    // The condition on titles lets the loop run only if the head had no title and ends it after
    // the first HTML one.
    for (uint64_t i = 0; titles.empty() && i < anywhere.NodeCount(); ++i) {
      if (anywhere.NodeAt(i).RawNode()->v.element.tag_namespace == GUMBO_NAMESPACE_HTML) {
        titles.push_back(anywhere.NodeAt(i).Text());
      }
    }
    EXPECT_EQ(GetHeaderTitles(document), titles) << page;
    List links;
    for (const std::string& href : texts(document.Find("html head link"), "href")) {
      if (!href.empty()) links.push_back(href);
    }
    EXPECT_EQ(GetHeadLinks(document), links) << page;
    const GumboQuery::CSelection inputs = document.Find("html body input");
    const std::vector<InputInfo> found = GetInputs(document);
    size_t listed = 0;
    for (uint64_t i = 0; i < inputs.NodeCount(); ++i) {
      std::string value;
      std::string placeholder;
      const bool hasValue = inputs.NodeAt(i).GetAttribute("value", value);
      const bool hasPlaceholder = inputs.NodeAt(i).GetAttribute("placeholder", placeholder);
      // The search returns every input, but GetInputs lists only those with one of the two
      // attributes, so listed advances separately from i.
      if (!hasValue && !hasPlaceholder) continue;
      // Stops before reading past the end of found; the size check after the loop catches surplus
      // entries.
      ASSERT_LT(listed, found.size()) << page;
      EXPECT_EQ(found[listed].value, hasValue ? std::optional<std::string>(value) : std::nullopt);
      EXPECT_EQ(found[listed].placeholder,
                hasPlaceholder ? std::optional<std::string>(placeholder) : std::nullopt);
      ++listed;
    }
    EXPECT_EQ(listed, found.size()) << page;
    std::string lang;
    document.Find("html").NodeAt(0).GetAttribute("lang", lang);
    // Turning "no language" into an empty string makes a root without lang and one with an empty
    // lang compare alike.
    EXPECT_EQ(GetPageLanguage(document).value_or(""), lang) << page;
  }
}

// The titles as the selector search of the head and the whole document find them.
List SelectedTitles(const GumboQuery::CDocument& document) {
  List titles;
  const GumboQuery::CSelection head = document.Find("html head title");
  for (uint64_t i = 0; i < head.NodeCount(); ++i) titles.push_back(head.NodeAt(i).Text());
  const GumboQuery::CSelection anywhere = document.Find("title");
  for (uint64_t i = 0; titles.empty() && i < anywhere.NodeCount(); ++i) {
    if (anywhere.NodeAt(i).RawNode()->v.element.tag_namespace == GUMBO_NAMESPACE_HTML) {
      titles.push_back(anywhere.NodeAt(i).Text());
    }
  }
  return titles;
}

// The inputs read from the node list against the walk of the body, and the titles against the
// selector searches, over random pages (with inputs, titles, templates, foreign content and
// misplaced bodies) and the real pages on the machine.
TEST(PageElementsTest, InputsAndTitlesAnswerAsTheWalkAndSearchesTheyReplace) {
  // Returns the number of inputs, so that the caller can make sure the pages were not all without
  // any.
  auto expectSame = [](const std::string& page, const std::string& name) {
    const auto document = Parse(page);
    EXPECT_EQ(GetHeaderTitles(document), SelectedTitles(document)) << name;
    std::vector<GumboQuery::CNode> nodes;
    classification::CollectNodes(document.Root(), true, nodes);
    const std::vector<InputInfo> walked = GetInputs(document);
    const std::vector<InputInfo> listed = GetInputs(nodes);
    // An ASSERT cannot be used in a lambda that returns a value, so the test goes on after a size
    // mismatch and the loop below is bounded by both lists.
    EXPECT_EQ(listed.size(), walked.size()) << name;
    for (size_t i = 0; i < walked.size() && i < listed.size(); ++i) {
      EXPECT_EQ(listed[i].value, walked[i].value) << name;
      EXPECT_EQ(listed[i].placeholder, walked[i].placeholder) << name;
    }
    return walked.size();
  };
  std::mt19937 random(29);
  size_t inputs = 0;
  for (int n = 0; n < 1000; ++n) {
    std::string page = testing_support::RandomPage(random);
    // The additions combine: page 0 gets all three, with the head in front, then the placeholder
    // input, the random page and the last input. The titles and inputs inside templates test that
    // both ways of reading treat template content alike.
    if (n % 3 == 0) page += "<input value=last><template><input value=t></template>";
    if (n % 5 == 0) page = "<input placeholder=first>" + page;
    if (n % 7 == 0) page = "<head><title>a</title><template><title>b</title></template>" + page;
    inputs += expectSame(page, page);
  }
  // Guards against a comparison that passes because the pages held hardly any inputs.
  EXPECT_GT(inputs, 300u);
  std::error_code error;
  // Problems are reported through the error code instead of exceptions. If the directory is absent
  // the loop does not run and the test rests on the random pages alone.
  for (auto it = std::filesystem::recursive_directory_iterator(
           "/usr/share/doc", std::filesystem::directory_options::skip_permission_denied, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    const std::string extension = it->path().extension().string();
    // A failed status query skips the entry without ending the loop, because a successful
    // increment clears the error before it is tested again.
    if (!it->is_regular_file(error) || (extension != ".html" && extension != ".htm")) continue;
    std::ifstream in(it->path(), std::ios::binary);
    expectSame(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
               it->path().string());
  }
}

TEST(PageElementsTest, ADocumentWithoutTreeFails) {
  // Never parsed, so it has no tree. The getters throw instead of returning an empty list, which
  // keeps this case apart from a page without titles or comments.
  const GumboQuery::CDocument empty;
  EXPECT_THROW(GetHeaderTitles(empty), std::runtime_error);
  EXPECT_THROW(GetComments(empty), std::runtime_error);
}

}  // namespace
}  // namespace html
}  // namespace web_analysis
