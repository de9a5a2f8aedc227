/*
 * Runs both template generators from end to end over a corpus written to disk, and checks the
 * templates and the trace lines they produce. Generate hides the different parameter lists, so
 * most tests can loop over both kinds of run and expect the same templates. A recording tracer
 * keeps the lines with their levels: here 700 carries progress, 500 pages or templates that were
 * skipped, and 300 the error that ends a run. Some tests change a file between loading and
 * comparing, which works because the pages are read from disk again after the first pass.
 */
#include "tools/template_generator/generation_runs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/data_providers/domains.h"
#include "engine/placeholder_guid.h"
#include "testing/web_analysis/recording_tracer.h"
#include "tools/template_generator/node_keys_text.h"
#include "tools/template_generator/testing/grouping.h"
#include "tools/template_generator/testing/page_families.h"
#include "tools/template_generator/testing/test_corpus.h"
#include "utils/files.h"

namespace web_analysis {
namespace classification {
namespace {

using template_generator_testing::CorpusPage;
using template_generator_testing::InvoicePage;
using template_generator_testing::SignInPage;
using template_generator_testing::TestCorpus;
using web_testing::RecordingTracer;
using web_testing::TracedLine;

// Selects the generator in Generate: Diffs calls GenerateTemplatesFromDiffs and Tags calls
// GenerateTemplatesFromTagsMap.
enum class RunKind { Diffs, Tags };

// Records every trace and, on the first trace of `trigger`, runs `hook`: the test's chance to
// change the corpus between loading and comparing.
class HookTracer : public RecordingTracer {
 public:
  HookTracer(std::string trigger, std::function<void()> hook)
      : m_trigger(std::move(trigger)), m_hook(std::move(hook)) {}

  void Trace(const char* text, int level) override {
    RecordingTracer::Trace(text, level);
    // The line is recorded before the hook runs. The exchange empties the member before the call,
    // so the hook runs once even if the same text is traced again, also from inside the hook.
    if (m_hook && m_trigger == text) std::exchange(m_hook, nullptr)();
  }

 private:
  std::string m_trigger;
  std::function<void()> m_hook;
};

// The grouping tests' settings; templates on one domain and of any size are kept.
Settings Loose() {
  Settings settings = template_generator_testing::LooseSettings(2);
  settings.minOrgDomains = 1;
  settings.minNodesAtHtml = 1;
  return settings;
}

void Generate(RunKind kind, const Settings& settings, const std::string& directory,
              GeneratedTemplates& out, const std::shared_ptr<ml::ITracer2>& tracer,
              UrlPaths* urlPaths = nullptr) {
  // The suffix list stays empty, so domains come from the last two labels of the host, and
  // login.alpha.com counts as alpha.com.
  auto suffixes = std::make_shared<phishing::data_providers::Domains>();
  UrlPaths paths;
  if (kind == RunKind::Diffs) {
    GenerateTemplatesFromDiffs(settings, suffixes, strings::Counters(), DataType::String, directory,
                               out, tracer);
  } else {
    GenerateTemplatesFromTagsMap(settings, suffixes, DataType::String, directory, out,
                                 urlPaths ? *urlPaths : paths, tracer);
  }
}

// Keeps the order in which the lines were traced, so that a whole run can be compared as one list.
std::vector<std::string> TextsAt(const RecordingTracer& tracer, int level) {
  std::vector<std::string> texts;
  for (const TracedLine& line : tracer.Lines()) {
    if (line.level == level) texts.push_back(line.text);
  }
  return texts;
}

// The texts from the first "Processing..." on.
std::vector<std::string> AfterLoading(const std::vector<std::string>& texts) {
  auto at = std::find(texts.begin(), texts.end(), "Processing...");
  // Gives an empty list when the line was never traced, so a comparison with the expected lines
  // fails instead of reading past the end.
  return at == texts.end() ? std::vector<std::string>() : std::vector<std::string>(at, texts.end());
}

CorpusPage File(const std::string& stem, const std::string& url, const std::string& page) {
  CorpusPage file;
  file.stem = stem;
  file.url = url;
  file.page = page;
  return file;
}

// Three sign-in pages on three registrable domains; 11 nodes each.
std::vector<CorpusPage> SignInFamily() {
  // The pages share one structure and differ in host, user name and note. That gives three varying
  // attribute values and one varying text.
  return {File("s1", "https://login.alpha.com/signin", SignInPage("login.alpha.com", "anna", "A")),
          File("s2", "http://beta.net/account", SignInPage("beta.net", "bob", "B")),
          File("s3", "https://www.gamma.org/s", SignInPage("www.gamma.org", "carl", "C"))};
}

TEST(GenerationRunsTest, EmptyCorpusTracesZeroCounts) {
  const TestCorpus corpus({});
  // The Tags run traces two lines of its own at the start and the filter counts at the end; the
  // lines in between are shared. Even an empty corpus has to give every line, with zeros.
  const struct {
    RunKind kind;
    std::vector<std::string> progress;
  } cases[] = {
      {RunKind::Diffs,
       {"Find htmls...", "Loading files...", "Doubled urls: 0", "Processing...",
        "Generated 0 templates total with 0 matched urls from 0"}},
      {RunKind::Tags,
       {"BuildTagsMap...", "pathUrls=" + corpus.Directory(), "Loading files...", "Doubled urls: 0",
        "Processing...", "Generated 0 templates total with 0 matched urls from 0",
        "Filtered: max org domains: [0], min nodes at html: [0]"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    auto tracer = std::make_shared<RecordingTracer>();
    GeneratedTemplates out;
    Generate(c.kind, Loose(), corpus.Directory(), out, tracer);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(TextsAt(*tracer, 700), c.progress);
  }
}

TEST(GenerationRunsTest, TagsCountsSingleStructureGroupsWithoutComparingThem) {
  std::vector<CorpusPage> files;
  std::string body;
  for (int i = 0; i < 20; ++i) {
    // The body grows by one paragraph per page, so no two pages have the same structure and each
    // forms a group of its own.
    body += "<p>paragraph</p>";
    // Starting at 100 gives all file names the same length, so they sort in the order of their
    // numbers.
    files.push_back(File("p" + std::to_string(100 + i), "https://x.com/" + std::to_string(i),
                         "<html><body>" + body + "</body></html>"));
  }
  const TestCorpus corpus(files);
  auto tracer = std::make_shared<RecordingTracer>();
  GeneratedTemplates out;
  Generate(RunKind::Tags, Loose(), corpus.Directory(), out, tracer);
  EXPECT_TRUE(out.empty());
  // Pages of single groups still count as processed: 20 pages give a progress line at 10 and at
  // 20, although no template can come of them.
  const std::vector<std::string> expected = {
      "Processing...", "[progress] 10 (50.000000%)", "[progress] 20 (100.000000%)",
      "Generated 0 templates total with 0 matched urls from 20",
      "Filtered: max org domains: [0], min nodes at html: [0]"};
  EXPECT_EQ(AfterLoading(TextsAt(*tracer, 700)), expected);
}

TEST(GenerationRunsTest, TagsPageThatFailsToLoadUsesUpItsId) {
  // Two structure groups; the group whose node keys sort first loses its middle page between
  // loading and comparing. Its id stays used, so the later group's ids keep their URLs.
  const bool signInFirst = GetNodeKeysText(SignInPage("h", "u", "n"), true) <
                           GetNodeKeysText(InvoicePage("h", "1", "2"), true);
  std::vector<CorpusPage> first = SignInFamily();
  std::vector<CorpusPage> second = {
      File("t1", "https://pay.alpha.com/1", InvoicePage("a", "1", "10")),
      File("t2", "https://beta.net/2", InvoicePage("b", "2", "20")),
      File("t3", "http://gamma.org/3", InvoicePage("c", "3", "30"))};
  // From here on, first is the family that is compared first. Only then are there later ids that
  // could shift when one of its pages fails.
  if (!signInFirst) std::swap(first, second);
  std::vector<CorpusPage> files = first;
  files.insert(files.end(), second.begin(), second.end());
  const TestCorpus corpus(files);

  // Blanks the middle page once loading is done. The hook refers to local variables, which is fine
  // because they live until the run has ended.
  auto tracer = std::make_shared<HookTracer>(
      "Processing...", [&] { utils::WriteFile(corpus.PageFile(first[1].stem), "  "); });
  GeneratedTemplates out;
  Generate(RunKind::Tags, Loose(), corpus.Directory(), out, tracer);

  std::set<std::set<std::string>> groups;
  for (const GeneratedTemplate& entry : out) groups.insert(entry.urls);
  // The first family loses the URL of its middle page and the second keeps all three. If the
  // failed page gave its id back, the second family would be listed with URLs shifted by one.
  const std::set<std::set<std::string>> expected = {{first[0].url, first[2].url},
                                                    {second[0].url, second[1].url, second[2].url}};
  EXPECT_EQ(groups, expected);
  // The unreadable page costs one trace line and doesn't stop the run.
  EXPECT_EQ(TextsAt(*tracer, 500),
            std::vector<std::string>{"Empty html: path=" + corpus.PageFile(first[1].stem)});
}

TEST(GenerationRunsTest, MinimumNodesAndDomainsAreInclusive) {
  const TestCorpus corpus(SignInFamily());  // 11 nodes a page, 3 domains
  // The first case sits exactly on both limits and is kept. Each of the others raises one limit by
  // one, to 12 nodes or 4 domains, and must show up in the matching filter count only.
  const struct {
    uint64_t minNodes;
    uint64_t minDomains;
    bool kept;
    std::string filtered;  // of the tags run
  } cases[] = {
      {11, 3, true, "Filtered: max org domains: [0], min nodes at html: [0]"},
      {12, 3, false, "Filtered: max org domains: [0], min nodes at html: [1]"},
      {11, 4, false, "Filtered: max org domains: [1], min nodes at html: [0]"},
  };
  for (const auto& c : cases) {
    for (RunKind kind : {RunKind::Diffs, RunKind::Tags}) {
      SCOPED_TRACE(std::to_string(c.minNodes) + "/" + std::to_string(c.minDomains) + " run " +
                   std::to_string(static_cast<int>(kind)));
      Settings settings = Loose();
      settings.minNodesAtHtml = c.minNodes;
      settings.minOrgDomains = c.minDomains;
      auto tracer = std::make_shared<RecordingTracer>();
      GeneratedTemplates out;
      Generate(kind, settings, corpus.Directory(), out, tracer);
      ASSERT_EQ(out.size(), c.kept ? 1u : 0u);
      if (c.kept) {
        EXPECT_EQ(out.front().domains, 3u);
      }
      // The Tags run ends with the filter line, so its summary is the last line but one; in the
      // Diffs run the summary comes last.
      const std::vector<std::string> progress = TextsAt(*tracer, 700);
      EXPECT_EQ(progress[progress.size() - (kind == RunKind::Tags ? 2 : 1)],
                c.kept ? "Generated 1 templates total with 3 matched urls from 3"
                       : "Generated 0 templates total with 0 matched urls from 3");
      if (kind == RunKind::Tags) {
        EXPECT_EQ(progress.back(), c.filtered);
      }
    }
  }
}

TEST(GenerationRunsTest, EntriesOfTheCallersListAreFilteredToo) {
  const TestCorpus corpus({});
  for (RunKind kind : {RunKind::Diffs, RunKind::Tags}) {
    // With an empty corpus, whatever is left at the end must come from these two entries. The
    // first keeps its default of no domains and falls below the minimum of 1, while the second
    // just meets it.
    GeneratedTemplates out(2);
    out.front().hash = "few";
    out.back().hash = "enough";
    out.back().domains = 1;
    auto tracer = std::make_shared<RecordingTracer>();
    Generate(kind, Loose(), corpus.Directory(), out, tracer);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out.front().hash, "enough");
    if (kind == RunKind::Tags) {
      EXPECT_EQ(TextsAt(*tracer, 700).back(),
                "Filtered: max org domains: [1], min nodes at html: [0]");
    }
  }
}

TEST(GenerationRunsTest, EveryVaryingSpanBecomesThePlaceholder) {
  const std::vector<CorpusPage> files = SignInFamily();
  const TestCorpus corpus(files);
  const std::string guid(PlaceholderGuid());
  const std::string quoted = "\"" + guid + "\"";
  // Each varying attribute value becomes the placeholder in quotes, and the varying text becomes
  // the bare placeholder. Everything else, line breaks included, must be copied from the first
  // page byte for byte.
  const std::string expected =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><title>Sign in</title></head>\n<body>\n"
      "<form action=" +
      quoted +
      " method=\"post\">\n"
      "<input type=\"text\" name=\"user\" value=" +
      quoted +
      ">\n"
      "<p class=\"note\">" +
      guid +
      "</p>\n"
      "<a href=" +
      quoted + ">Help</a>\n</form>\n</body></html>\n";
  for (RunKind kind : {RunKind::Diffs, RunKind::Tags}) {
    SCOPED_TRACE(static_cast<int>(kind));
    GeneratedTemplates out;
    // Both runs must also work without a tracer.
    Generate(kind, Loose(), corpus.Directory(), out, nullptr);
    ASSERT_EQ(out.size(), 1u);
    const GeneratedTemplate& entry = out.front();
    EXPECT_EQ(entry.text, expected);
    EXPECT_EQ(entry.url, files[0].url);
    // The template is built from the first page, but it lists the URLs of all the pages it covers.
    EXPECT_EQ(entry.urls, (std::set<std::string>{files[0].url, files[1].url, files[2].url}));
    EXPECT_EQ(entry.domains, 3u);
    EXPECT_EQ(entry.hash.size(), 64u);
    EXPECT_EQ(entry.attributePositions.size(), 3u);
    // The flag tells the two kinds of span apart: set for these attribute values, clear for the
    // text.
    for (const Position& span : entry.attributePositions) EXPECT_TRUE(span.quoted);
    ASSERT_EQ(entry.textPositions.size(), 1u);
    EXPECT_FALSE(entry.textPositions[0].quoted);
    const std::string& page = files[0].page;
    const Position& text = entry.textPositions[0];
    // Positions are byte offsets into the source of the first page. The span covers the whole
    // text, although only its last letter varies.
    EXPECT_EQ(page.substr(text.start, text.end - text.start), "Welcome back, A");
  }
}

TEST(GenerationRunsTest, TagsSkipsATextThatCannotBeBuiltWhileDiffsWritesIt) {
  // Each attempt of the build fixes one character reference of the varying text; 120 of them
  // need more attempts than it makes.
  std::string references;
  for (int i = 0; i < 120; ++i) references += "&amp;";
  const std::vector<CorpusPage> files = {
      File("r1", "https://alpha.com/1", "<p>a" + references + "</p><p>fixed</p>"),
      File("r2", "https://beta.com/2", "<p>b" + references + "</p><p>fixed</p>")};
  const TestCorpus corpus(files);
  Settings settings = Loose();
  // The varying text takes 601 bytes in the source, one letter and 120 references of five bytes.
  // The raised limit leaves room for it, so only the build itself can fail.
  settings.maxTextLength = 1000;

  auto tracer = std::make_shared<RecordingTracer>();
  GeneratedTemplates out;
  Generate(RunKind::Tags, settings, corpus.Directory(), out, tracer);
  EXPECT_TRUE(out.empty());
  // The failure is reported for the template's own URL and the run goes on to a normal end without
  // that template.
  EXPECT_EQ(TextsAt(*tracer, 500),
            std::vector<std::string>{"Cannot build template for url: " + files[0].url +
                                     ". Description: Cannot build template: too many special "
                                     "symbols"});

  // The list is still empty here, so the one entry checked below comes from the Diffs run, which
  // writes the same text without trouble.
  Generate(RunKind::Diffs, settings, corpus.Directory(), out, nullptr);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out.front().text, "<p>" + std::string(PlaceholderGuid()) + "</p><p>fixed</p>");
}

// Each case builds a page whose source and decoded text have different lengths. Replacing only the
// span as stored would leave the tail of the old text behind the placeholder, so the end has to be
// found in the source.
TEST(GenerationRunsTest, AVaryingTextIsReplacedWholeWhereItsSourceDiffersFromItsText) {
  // The text span ends one byte after the first byte where the source differs from the text.
  const struct {
    std::string name;
    std::function<std::string(int)> page;
    std::string expected;  // "@" for the placeholder
  } cases[] = {
      {"character references",
       [](int i) {
         // The number appears both between the references and after the last one, so the text
         // varies up to its end.
         const std::string n = std::to_string(i);
         return "<title>A &amp; B &lt;" + n + "&gt; caf&eacute; " + n + "</title><p>fixed</p>";
       },
       "<title>@</title><p>fixed</p>"},
      {"CR LF", [](int i) { return "<p>line\r\n" + std::to_string(i) + "</p>"; }, "<p>@</p>"},
      // The text starts after the CR, which stays and counts as a blank line.
      {"CR LF first", [](int i) { return "<p>\r\nline " + std::to_string(i) + "</p>"; },
       "<p>\r@</p>"},
      {"invalid byte in a CDATA section",
       [](int i) { return "<svg><![CDATA[" + std::to_string(i) + " \xad x]]></svg><p>fixed</p>"; },
       "<svg><![CDATA[@]]></svg><p>fixed</p>"},
      {"invalid byte at the end",
       [](int i) { return "<p>" + std::to_string(i) + "\xef</p><p>fixed</p>"; },
       "<p>@</p><p>fixed</p>"},
      {"reference in the middle",
       [](int i) {
         // The reference is followed by more text and by a second varying paragraph, so two
         // placeholders are expected, and the first must not run into the second.
         return "<p>" + std::to_string(i) + " &copy; x</p><p>" + std::to_string(i) + "</p>";
       },
       "<p>@</p><p>@</p>"},
  };
  const std::string guid(PlaceholderGuid());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<CorpusPage> files;
    // Six pages on six domains that differ only in the number, so they make one group and one
    // template.
    for (int i = 0; i < 6; ++i) {
      files.push_back(
          File("p" + std::to_string(i), "https://s" + std::to_string(i) + ".com/", c.page(i)));
    }
    const TestCorpus corpus(files);
    std::string expected = c.expected;
    // The search goes on from the start of the inserted placeholder, so the loop ends only because
    // the placeholder has no @ in it.
    for (size_t at = expected.find('@'); at != std::string::npos; at = expected.find('@', at)) {
      expected.replace(at, 1, guid);
    }
    for (RunKind kind : {RunKind::Diffs, RunKind::Tags}) {
      SCOPED_TRACE(static_cast<int>(kind));
      GeneratedTemplates out;
      Generate(kind, Loose(), corpus.Directory(), out, nullptr);
      ASSERT_EQ(out.size(), 1u);
      EXPECT_EQ(out.front().text, expected);
    }
  }
}

TEST(GenerationRunsTest, DiffsKeepsMarkupThatTheSourceOfAVaryingTextTakesIn) {
  // The second body tag goes inside the text's source; its attribute goes to the body.
  std::vector<CorpusPage> files;
  for (int i = 0; i < 3; ++i) {
    const std::string n = std::to_string(i);
    // The parser sees one text, "x & 0z" for the first page, but its source has the body tag in
    // the middle. Replacing that whole stretch would delete the tag.
    files.push_back(File("p" + n, "https://s" + n + ".com/",
                         "<p>x &amp; " + n + "<body class=\"c\">z</p><i>f</i>"));
  }
  const TestCorpus corpus(files);
  GeneratedTemplates out;
  Generate(RunKind::Diffs, Loose(), corpus.Directory(), out, nullptr);
  ASSERT_EQ(out.size(), 1u);
  // Only the survival of the tag is checked, not the exact text around it.
  EXPECT_NE(out.front().text.find("<body class=\"c\">"), std::string::npos) << out.front().text;
}

TEST(GenerationRunsTest, AnAttributeOfACopiedElementIsReplacedOnce) {
  // The b element reopened after </p> is a copy with the same attribute, so both give the span.
  std::vector<CorpusPage> files;
  for (int i = 0; i < 3; ++i) {
    const std::string n = std::to_string(i);
    // The b element is still open when the paragraph closes, so the parser opens a copy of it for
    // the text that follows.
    files.push_back(File("p" + n, "https://s" + n + ".com/",
                         "<p><b class=\"v" + n + "\">x</p>y " + n + "</b><i>z</i>"));
  }
  const TestCorpus corpus(files);
  const std::string guid(PlaceholderGuid());
  for (RunKind kind : {RunKind::Diffs, RunKind::Tags}) {
    SCOPED_TRACE(static_cast<int>(kind));
    GeneratedTemplates out;
    Generate(kind, Loose(), corpus.Directory(), out, nullptr);
    ASSERT_EQ(out.size(), 1u);
    // The list holds the span twice, once for the element and once for its copy, but the text has
    // the placeholder once. A second replacement at the same offsets would cut into what the first
    // one wrote.
    EXPECT_EQ(out.front().attributePositions.size(), 2u);
    EXPECT_EQ(out.front().text, "<p><b class=\"" + guid + "\">x</p>" + guid + "</b><i>z</i>");
  }
}

TEST(GenerationRunsTest, DetectionFailureIsTracedAndEndsTheRun) {
  // A page rewritten to another structure between loading and comparing cannot be paired.
  std::vector<CorpusPage> files = SignInFamily();
  const TestCorpus corpus(files);
  auto tracer = std::make_shared<HookTracer>("Processing...", [&] {
    // The page now has the nodes of an invoice, while its group was formed from sign-in pages.
    utils::WriteFile(corpus.PageFile(files[1].stem), InvoicePage("b", "1", "2"));
  });
  GeneratedTemplates out(1);  // too few domains, but the run never gets to filter it
  UrlPaths paths;
  // The exception reaches the caller instead of being turned into a skipped page, as happens with
  // an empty one.
  EXPECT_THROW(Generate(RunKind::Tags, Loose(), corpus.Directory(), out, tracer, &paths),
               std::runtime_error);
  EXPECT_EQ(out.size(), 1u);
  // The paths were filled while loading, so all three are there although the comparison failed.
  EXPECT_EQ(paths.size(), 3u);
  const std::vector<std::string> errors = TextsAt(*tracer, 300);
  ASSERT_EQ(errors.size(), 1u);
  // A search from position 0 backwards can only match at the start, so this tests for the prefix
  // and leaves the rest of the message open.
  EXPECT_EQ(errors[0].rfind("left.size=", 0), 0u) << errors[0];
}

}  // namespace
}  // namespace classification
}  // namespace web_analysis
