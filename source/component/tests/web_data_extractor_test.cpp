/*
 * Tests the object that hands a page's titles and Sashimi texts to the host, using pages built in
 * memory, a counting allocator and a fake tracer. The cases follow the result codes: sFalse for a
 * page that is not HTML or an item that has already failed, sOk with data, and error codes for
 * null outputs, failed allocations and exceptions. Make creates objects that the fixture owns,
 * while outputs given the fixture's allocator must be locals of the test, because the fixture's
 * destructor counts the blocks still live.
 */
#include "source/component/web_data_extractor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "testing/fake_host/fake_allocator.h"
#include "testing/fake_host/fake_tracer.h"
#include "testing/web_analysis/extractor_builder.h"
#include "tova/object/module_object_counter.h"
#include "web_analysis/content_type.h"
#include "web_analysis/web_data_getters.h"

namespace ostrel {
namespace mardel {
namespace {

using Titles = tova::types::vector_t<tova::string8_t>;
using web_analysis::WebDataItem;

const char kEmptySashimiHash[] = "eadd1c45273b3dcf414c06395c8e20e9877f4a34475f712c2e59b0a7d492109a";

class WebDataExtractorObjectTest : public ::testing::Test {
 protected:
  // Runs after the test's locals are gone but before the members are destroyed, so a block that a
  // getter leaked shows up here as live.
  ~WebDataExtractorObjectTest() override {
    EXPECT_EQ(allocator_.LiveBlocks(), 0u);
    EXPECT_EQ(allocator_.BadFrees(), 0u);
  }

  // The object over a page; released at the end of the test.
  detail::IWebDataExtractor* Make(std::shared_ptr<web_analysis::WebDataExtractor> page) {
    detail::IWebDataExtractor* object = nullptr;
    EXPECT_EQ(CreateWebDataExtractor(std::move(page), tracer_.AsPrimary(), &object), tova::sOk);
    // objects_ takes over the one reference from the factory; the caller gets a borrowed pointer
    // and must not release it.
    objects_.emplace_back(object);
    return object;
  }

  static std::vector<std::string> Texts(const Titles& titles) {
    std::vector<std::string> texts;
    for (const auto& title : titles) texts.emplace_back(title.data(), title.size());
    return texts;
  }

  fake_host::FakeAllocator allocator_;
  fake_host::FakeTracer tracer_;
  struct Releaser {
    void operator()(detail::IWebDataExtractor* object) const { object->Release(); }
  };
  // Declared after tracer_, so it is destroyed first and the objects are released while the tracer
  // still exists.
  std::vector<std::unique_ptr<detail::IWebDataExtractor, Releaser>> objects_;
};

TEST_F(WebDataExtractorObjectTest, PagesThatAreNotHtmlAnswerFalseAndTouchNothing) {
  for (const char* contentType : {"application/javascript", "text/plain"}) {
    auto* object = Make(web_testing::MakeExtractor("https://h/", "just text", contentType));
    Titles titles(&allocator_);
    // The outputs start filled, so that a getter which cleared or wrote them before the type check
    // would be caught.
    titles.push_back(tova::string8_t("x", &allocator_));
    tova::string8_t text("kept", &allocator_);
    EXPECT_EQ(object->GetHeaderTitles(&titles), tova::sFalse);
    EXPECT_EQ(object->GetSashimiFull(&text), tova::sFalse);
    EXPECT_EQ(object->GetSashimiLite(&text), tova::sFalse);
    EXPECT_EQ(object->GetSashimiFullHash(&text), tova::sFalse);
    EXPECT_EQ(object->GetSashimiLiteHash(&text), tova::sFalse);
    EXPECT_EQ(Texts(titles), std::vector<std::string>{"x"});
    EXPECT_EQ(std::string(text.data(), text.size()), "kept");
  }
}

TEST_F(WebDataExtractorObjectTest, HtmlPagesAnswerTheirItems) {
  auto* untitled = Make(web_testing::MakeExtractor("https://h/", "<html></html>", "text/html"));
  Titles titles(&allocator_);
  // An HTML page without titles is a success with nothing appended, unlike the sFalse of a page of
  // another type.
  EXPECT_EQ(untitled->GetHeaderTitles(&titles), tova::sOk);
  EXPECT_TRUE(titles.empty());

  auto* titled = Make(web_testing::MakeExtractor(
      "https://h/", "<html><head><title>A</title><title>B</title></head></html>", "text/html"));
  titles.push_back(tova::string8_t("x", &allocator_));
  EXPECT_EQ(titled->GetHeaderTitles(&titles), tova::sOk);
  EXPECT_EQ(titled->GetHeaderTitles(&titles), tova::sOk);
  EXPECT_EQ(Texts(titles), (std::vector<std::string>{"x", "A", "B", "A", "B"}));

  // Starts longer than a hash, so a leftover tail would show if the getter did not replace the
  // whole text.
  tova::string8_t text(std::string(300, 'z').c_str(), &allocator_);
  auto* empty = Make(web_testing::ExtractorBuilder()
                         .Url("https://h/")
                         .Item(WebDataItem::ContentType, web_analysis::ContentType::HTML)
                         .Build());
  for (auto get : {&detail::IWebDataExtractor::GetSashimiFullHash,
                   &detail::IWebDataExtractor::GetSashimiLiteHash}) {
    EXPECT_EQ((empty->*get)(&text), tova::sOk);
    EXPECT_EQ(std::string(text.data(), text.size()), kEmptySashimiHash);
  }
  EXPECT_EQ(titled->GetSashimiFull(&text), tova::sOk);
  const std::string full(text.data(), text.size());
  EXPECT_FALSE(full.empty());
  EXPECT_EQ(titled->GetSashimiLite(&text), tova::sOk);
}

TEST_F(WebDataExtractorObjectTest, FailuresAreConvertedOnceThenAnswerFalse) {
  auto* broken = Make(web_testing::ExtractorBuilder()
                          .Url("https://h/")
                          .Body("<html><body><p>x</p></body></html>")
                          .ContentTypeValue("text/html")
                          .FailingItem(WebDataItem::Document, "HTML parsing failed (OOM)")
                          .Build());
  tova::string8_t text;
  // The first call runs into the failing document and converts the exception, leaving one line at
  // 300; the second finds the item already tried and without a value, so it answers sFalse and
  // throws nothing.
  EXPECT_EQ(broken->GetSashimiFull(&text), tova::eExceptionHasNoResultCode);
  EXPECT_EQ(tracer_.Lines().size(), 1u);
  EXPECT_EQ(tracer_.Lines()[0].level, 300u);
  EXPECT_EQ(broken->GetSashimiFull(&text), tova::sFalse);
  // Another item of the failed page fails on the missing document.
  EXPECT_EQ(broken->GetSashimiLite(&text), tova::eExceptionHasNoResultCode);
  EXPECT_TRUE(tracer_.Contains("Missing value for key: 4"));

  auto* noType = Make(web_testing::ExtractorBuilder()
                          .Url("https://h/")
                          .EmptyItem(WebDataItem::ContentType)
                          .Build());
  Titles titles;
  // Here the content type itself has no value, so the HTML check throws before either getter
  // reaches its own item; that is why both calls give the error code.
  EXPECT_EQ(noType->GetHeaderTitles(&titles), tova::eExceptionHasNoResultCode);
  EXPECT_EQ(noType->GetSashimiLiteHash(&text), tova::eExceptionHasNoResultCode);
  EXPECT_TRUE(tracer_.Contains("Missing value for key: 35"));
}

TEST_F(WebDataExtractorObjectTest, AllocationFailuresGiveOutOfMemoryWithoutLeaks) {
  auto* object = Make(web_testing::MakeExtractor("https://h/",
                                                 "<html><head><title>" + std::string(40, 'a') +
                                                     "</title><title>" + std::string(40, 'b') +
                                                     "</title></head></html>",
                                                 "text/html"));
  // Fails the first, second and third allocation in turn, to hit different points of the append
  // loop. A fresh list is used for each n, and its destructor must free whatever was added before
  // the failure.
  for (size_t n = 1; n <= 3; ++n) {
    Titles titles(&allocator_);
    allocator_.FailAllocNumber(n);
    EXPECT_EQ(object->GetHeaderTitles(&titles), tova::eOutOfMemory) << n;
    allocator_.FailAllocNumber(0);
  }
  tova::string8_t text(&allocator_);
  allocator_.FailAllocNumber(1);
  EXPECT_EQ(object->GetSashimiFull(&text), tova::eOutOfMemory);
  allocator_.FailAllocNumber(0);
}

TEST_F(WebDataExtractorObjectTest, NullOutputsAndInterfaceQueries) {
  auto* object = Make(web_testing::MakeExtractor("https://h/", "<html></html>", "text/html"));
  EXPECT_EQ(object->GetHeaderTitles(nullptr), tova::eInvalidArgument);
  EXPECT_EQ(object->GetSashimiFull(nullptr), tova::eInvalidArgument);
  EXPECT_EQ(object->GetSashimiLiteHash(nullptr), tova::eInvalidArgument);
  EXPECT_EQ(object->QueryInterface(0, nullptr), tova::eInvalidArgument);
  EXPECT_EQ(CreateWebDataExtractor(nullptr, nullptr, nullptr), tova::eInvalidArgument);

  for (tova::iid_t iid : {tova::iid_t{0}, detail::IWebDataExtractor::IID}) {
    void* out = nullptr;
    EXPECT_EQ(object->QueryInterface(iid, &out), tova::sOk);
    EXPECT_EQ(out, object);
    // A successful query adds a reference; without this Release the object would outlive the
    // fixture.
    object->Release();
  }
  // Starts non-null to show that a failed query clears it.
  void* out = object;
  EXPECT_EQ(object->QueryInterface(0x12345678, &out), tova::eInterfaceNotSupported);
  EXPECT_EQ(out, nullptr);
}

TEST_F(WebDataExtractorObjectTest, TheObjectKeepsThePageAliveAndCounted) {
  // The counter covers the whole module, so the test compares with a starting value instead of
  // zero.
  const uint32_t before = tova::ModuleObjectCounter::Value();
  auto page = web_testing::MakeExtractor("https://h/", "<title>T</title>", "text/html");
  detail::IWebDataExtractor* object = nullptr;
  ASSERT_EQ(CreateWebDataExtractor(page, tracer_.AsPrimary(), &object), tova::sOk);
  EXPECT_EQ(tova::ModuleObjectCounter::Value(), before + 1);
  Titles titles;
  EXPECT_EQ(object->GetHeaderTitles(&titles), tova::sOk);
  EXPECT_TRUE(page->HasValue(WebDataItem::HeaderTitles));  // cached for the session
  page.reset();
  EXPECT_EQ(object->GetHeaderTitles(&titles), tova::sOk);
  // One title from each of the two calls, the second made after the test gave up its page.
  EXPECT_EQ(titles.size(), 2u);
  object->Release();
  EXPECT_EQ(tova::ModuleObjectCounter::Value(), before);
  EXPECT_EQ(tracer_.RefCount(), 0);
}

}  // namespace
}  // namespace mardel
}  // namespace ostrel
