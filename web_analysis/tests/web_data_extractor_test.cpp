/*
 * Exercises the extractor as a store that calculates a page's items on demand. Asking for an item
 * runs its calculation, which may ask for others on the way, as the document does for the text and
 * the content type, and the results are kept for later readers. HasValue only looks, so the tests
 * use it to show what has or has not been calculated. The tests also cover failures, items stored
 * in advance and the parse size limit, and the last one covers trace lines.
 */
#include "web_analysis/web_data_extractor.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/ml_tracer.h"
#include "engine/sha256.h"
#include "gumbo_query/document.h"
#include "testing/web_analysis/error_of.h"
#include "testing/web_analysis/extractor_builder.h"
#include "testing/web_analysis/recording_tracer.h"
#include "utils/hex.h"
#include "utils/uri.h"
#include "web_analysis/utils/item_value.h"
#include "web_analysis/web_data_getters.h"

namespace {

using web_analysis::ContentType;
using web_analysis::GetWebDataItem;
using web_analysis::GetWebDataItemPtr;
using web_analysis::WebDataItem;
using web_testing::ErrorOf;
using web_testing::MakeExtractor;
using Digest = std::array<uint8_t, 32>;
using Body = std::shared_ptr<const std::string>;

// Lets tests loop over keys by number and pass numbers outside the valid range.
WebDataItem Key(unsigned key) { return static_cast<WebDataItem>(key); }

const char kPage[] =
    "<html>\n  <head><title>T</title></head>\n  <body><p>hello</p></body>\n</html>";

TEST(WebDataExtractorTest, ANewExtractorHoldsOnlyTheUrlAndTheSizeLimit) {
  auto page = MakeExtractor("http://example.com/a?b=c", kPage, "text/html");
  for (unsigned key = 0; key < web_analysis::kWebDataItemCount; ++key) {
    // 0 and 36 are the keys of the two preset items. The loop also relies on HasValue not
    // calculating, or the other keys would turn up filled.
    EXPECT_EQ(page->HasValue(Key(key)), key == 0 || key == 36) << key;
  }
  EXPECT_EQ(GetWebDataItem<std::string>(*page, WebDataItem::Url), "http://example.com/a?b=c");
  // The stored type has to be named exactly: boost::any does not convert between integer types, so
  // asking for int would be a bad cast.
  EXPECT_EQ(GetWebDataItem<unsigned long>(*page, WebDataItem::MaxHtmlSize), 10485760ul);
  EXPECT_EQ(ErrorOf([&] { page->GetValue(Key(37)); }), "The key is too big: 37");
  EXPECT_EQ(ErrorOf([&] { page->HasValue(Key(37)); }), "The key is too big: 37");
  // Key 34 is within range but has nothing to calculate it, so GetValue fails with another message
  // and HasValue simply answers false.
  EXPECT_EQ(ErrorOf([&] { page->GetValue(Key(34)); }),
            "There is no calculation functor for key: 34");
  EXPECT_FALSE(page->HasValue(Key(34)));
  // The hash is calculated but held as a byte array, so reading it as a string fails at the cast.
  EXPECT_EQ(ErrorOf([&] { GetWebDataItemPtr<std::string>(*page, WebDataItem::HtmlHash); }),
            std::string("Bad cast for key: 5, message: ") + boost::bad_any_cast().what());
}

TEST(WebDataExtractorTest, BodyItems) {
  // The explicit length 12 keeps the NUL byte and what follows it; without it the string would end
  // after "b".
  const std::string body = std::string(" a \r\n\n\tb\0c \n", 12);
  auto page = MakeExtractor("http://example.com/", body, "text/html");
  const Body& html = GetWebDataItem<Body>(*page, WebDataItem::Html);
  EXPECT_EQ(*html, body);
  EXPECT_EQ(GetWebDataItem<Body>(*page, WebDataItem::JavaScript), html);  // shared, not copied
  // Each line is trimmed and empty lines are dropped: " a \r" becomes "a", the blank line goes,
  // "\tb\0c " becomes "b\0c", and no newline is left at the end. That makes five bytes, with the
  // NUL kept.
  EXPECT_EQ(GetWebDataItem<std::string>(*page, WebDataItem::HtmlText), std::string("a\nb\0c", 5));
  EXPECT_EQ(GetWebDataItem<Digest>(*page, WebDataItem::HtmlHash), Sha256::Digest(body));
  // The HTML header makes the page HTML whatever its body.
  EXPECT_EQ(GetWebDataItem<ContentType>(*page, WebDataItem::ContentType), ContentType::HTML);
}

TEST(WebDataExtractorTest, AnHtmlPage) {
  auto page = MakeExtractor("http://example.com/", kPage, "text/html; charset=utf-8");
  const auto& document =
      GetWebDataItem<GumboQuery::CDocument>(*page, WebDataItem::Document, ContentType::HTML);
  EXPECT_EQ(document.Find("p").NodeAt(0).Text(), "hello");
  // The same address both times shows that the stored document is returned and not parsed again.
  EXPECT_EQ(&GetWebDataItem<GumboQuery::CDocument>(*page, WebDataItem::Document), &document);
  // The digest is a temporary that lives until the end of the full expression, long enough for
  // ToHex to read it.
  EXPECT_EQ(GetWebDataItem<std::string>(*page, WebDataItem::HtmlHashHex),
            utils::ToHex(Sha256::Digest(std::string(kPage)).data(), 32));
}

// HtmlText is the page text itself when normalising its lines changes nothing, and the
// document parses the item's text in place; a text stored as a plain string is copied.
TEST(WebDataExtractorTest, TheTextItemsShareThePageTextWhereTheyCan) {
  struct Row {
    const char* body;
    bool shared;
    const char* first;
  } rows[] = {{"<p>a</p>\n<p>b</p>", true, "a"}, {kPage, false, "hello"}};
  // The first body has no spaces around its lines, so its text item is the body string itself. The
  // indentation of kPage has to be removed, which needs a string of its own.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.body);
    auto page = MakeExtractor("http://example.com/", row.body, "text/html");
    const Body& html = GetWebDataItem<Body>(*page, WebDataItem::Html);
    const std::string& text = GetWebDataItem<std::string>(*page, WebDataItem::HtmlText);
    EXPECT_EQ(&text == html.get(), row.shared);
    const auto& document = GetWebDataItem<GumboQuery::CDocument>(*page, WebDataItem::Document);
    // Compares addresses, not content: in both rows the document reads the item's bytes, even
    // where the text was rebuilt.
    EXPECT_EQ(document.Source().data(), text.data());
    EXPECT_EQ(document.Find("p").NodeAt(0).Text(), row.first);
  }

  auto page = MakeExtractor("http://example.com/", kPage, "text/html");
  // Has to come before the first read of the text or the document. The stored value then takes the
  // place of the one calculated from the body, so the document shows "own" and not "hello".
  page->SetValue(WebDataItem::HtmlText,
                 web_analysis::utils::MakeItemValue(std::string("<p>own</p>")));
  const std::string& text = GetWebDataItem<std::string>(*page, WebDataItem::HtmlText);
  const auto& document = GetWebDataItem<GumboQuery::CDocument>(*page, WebDataItem::Document);
  EXPECT_NE(document.Source().data(), text.data());
  EXPECT_EQ(document.Find("p").NodeAt(0).Text(), "own");
}

TEST(WebDataExtractorTest, AUrlAlone) {
  auto page = web_testing::ExtractorBuilder().Url("https://user@host.example.com:8/p").Build();
  const auto& uri = GetWebDataItem<Network::Uri>(*page, WebDataItem::UrlParsed);
  EXPECT_EQ(uri.GetHost().GetName(), "host.example.com");
  // Without a body the type is Unknown, yet the hash below is still delivered instead of failing.
  EXPECT_EQ(GetWebDataItem<ContentType>(*page, WebDataItem::ContentType), ContentType::Unknown);
  EXPECT_EQ(utils::ToHex(GetWebDataItem<Digest>(*page, WebDataItem::HtmlHash).data(), 32),
            Sha256EmptyHex());
}

TEST(WebDataExtractorTest, HtmlItemsFailOnOtherContent) {
  struct Case {
    unsigned key;
    std::string error;
  };
  // The message names the item whose calculation refused, not the one asked for: a request for 4
  // reports 3, and one for 6 reports 5.
  const Case cases[] = {
      {4, "Can't get WebDataItem(3). Content type is not HTML"},
      {6, "Can't get WebDataItem(5). Content type is not HTML"},
  };
  // Covers both ways of not being HTML: a script header, and no header with a body that has no
  // markup.
  for (const char* header : {"application/javascript", ""}) {
    for (const Case& c : cases) {
      auto page = MakeExtractor("http://example.com/", "var a = 1;", header);
      EXPECT_EQ(ErrorOf([&] { page->GetValue(Key(c.key)); }), c.error) << header << c.key;
      // The failure is remembered. The second request throws nothing and leaves the item without a
      // value, which the typed getter then reports as missing. That check comes before the cast,
      // so asking for a string is harmless even for key 4, which holds a document.
      EXPECT_EQ(ErrorOf([&] { page->GetValue(Key(c.key)); }), "no error");
      EXPECT_EQ(ErrorOf([&] { GetWebDataItem<std::string>(*page, Key(c.key)); }),
                "Missing value for key: " + std::to_string(c.key));
    }
  }
  // The requiring getter refuses before the document is touched.
  auto script = MakeExtractor("http://example.com/", kPage, "application/javascript");
  // Here the message carries 4, the key asked for, because the getter checks the type itself
  // before any calculation of the document starts.
  EXPECT_EQ(ErrorOf([&] {
              GetWebDataItem<GumboQuery::CDocument>(*script, WebDataItem::Document,
                                                    ContentType::HTML);
            }),
            "Can't get WebDataItem(4). Content type is not HTML");
  EXPECT_FALSE(script->HasValue(WebDataItem::Document));
  EXPECT_FALSE(script->HasValue(WebDataItem::HtmlText));  // a script header skips the body
}

// Parse errors of any number leave the document; a parse that fails (past its budget) leaves
// it missing, and is not run again.
TEST(WebDataExtractorTest, AFailedParseLeavesTheDocumentMissing) {
  std::string body = "<html><body>";
  for (int i = 0; i < 1100; ++i) body += "</x>";
  // The 1,100 stray end tags are parse errors, yet a document results. The extractor is a
  // temporary, so the returned pointer is only tested for null and not kept.
  EXPECT_TRUE(MakeExtractor("http://example.com/", body, "")->GetValue(WebDataItem::Document));
  // The builder makes the document's calculation fail with the given text, so no input has to
  // exhaust the parser's budget.
  auto page = web_testing::ExtractorBuilder()
                  .Url("http://example.com/")
                  .Body(body)
                  .FailingItem(WebDataItem::Document, "HTML parsing failed (OOM)")
                  .Build();
  EXPECT_EQ(ErrorOf([&] { page->GetValue(WebDataItem::Document); }), "HTML parsing failed (OOM)");
  EXPECT_EQ(ErrorOf([&] { GetWebDataItem<GumboQuery::CDocument>(*page, WebDataItem::Document); }),
            "Missing value for key: 4");
}

// The last text of the page parsed from a normalised text of `size` bytes ending in "yz".
std::string LastTextOfPageOfSize(size_t size) {
  const std::string head = "<html><body><p>";
  // Fills up to exactly `size` bytes. The size must be at least 17, the 15 of the head and two for
  // "yz", or the unsigned subtraction wraps around.
  std::string body = head + std::string(size - head.size() - 2, 'x') + "yz";
  auto page = MakeExtractor("http://example.com/", std::move(body), "");
  const auto& document =
      GetWebDataItem<GumboQuery::CDocument>(*page, WebDataItem::Document, ContentType::HTML);
  const std::string text = document.Find("p").NodeAt(0).Text();
  return text.substr(text.size() - 2);
}

TEST(WebDataExtractorTest, ParsesUpToTheSizeLimit) {
  EXPECT_EQ(LastTextOfPageOfSize(10485760), "yz");
  // One byte over the limit cuts off the final "z", so the text ends in "xy".
  EXPECT_EQ(LastTextOfPageOfSize(10485761), "xy");
}

TEST(WebDataExtractorTest, BuilderPrestoresItems) {
  auto tracer = std::make_shared<web_testing::RecordingTracer>();
  GumboQuery::CDocument document;
  // The source string is a temporary and the document is moved into the builder afterwards, so
  // reading "stored" later also shows that its text survives both.
  document.Parse(std::string("<p>stored</p>"));
  auto page = web_testing::ExtractorBuilder()
                  .Url("http://example.com/")
                  .Body("no markup")
                  .Tracer(tracer)
                  .Item(WebDataItem::ContentType, ContentType::HTML)
                  .Item(WebDataItem::Document, std::move(document))
                  .EmptyItem(WebDataItem::HtmlHash)
                  .Build();
  EXPECT_EQ(GetWebDataItem<GumboQuery::CDocument>(*page, WebDataItem::Document, ContentType::HTML)
                .Find("p")
                .NodeAt(0)
                .Text(),
            "stored");
  // An item stored empty counts as already calculated: the getter returns null and does not hash
  // the body.
  EXPECT_EQ(GetWebDataItemPtr<Digest>(*page, WebDataItem::HtmlHash), nullptr);
  // The text was never calculated, which confirms that the document came from the store and not
  // from the body.
  EXPECT_FALSE(page->HasValue(WebDataItem::HtmlText));
}

TEST(TraceLineTest, WritesThroughTheHeldTracerAtItsLevel) {
  auto tracer = std::make_shared<web_testing::RecordingTracer>();
  const ml::Traceability held(tracer);
  const ml::Traceability none;
  // A default Traceability holds no tracer. TraceLine takes a reference, so the pointer has to be
  // checked before it is dereferenced, hence the ASSERT on the next line.
  EXPECT_EQ(none.Tracer(), nullptr);
  ASSERT_EQ(held.Tracer(), tracer.get());
  // The level belongs to the line object, so both writes carry 300; the temporary below writes at
  // 800, and the recorded lines keep the order of the calls.
  const ml::TraceLine errors(*held.Tracer(), 300);
  errors.Write("first");
  errors.Write(std::string("second"));
  ml::TraceLine(*held.Tracer(), 800).Write("detail");
  const std::vector<web_testing::TracedLine> expected = {
      {300, "first"}, {300, "second"}, {800, "detail"}};
  EXPECT_EQ(tracer->Lines(), expected);
}

}  // namespace
