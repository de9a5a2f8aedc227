// Parse cost of typical fixed selector texts, and searching with a selector parsed once against
// parsing the text for every search.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "gumbo_query/document.h"
#include "gumbo_query/parser.h"

namespace {

using GumboQuery::CDocument;
using GumboQuery::CParser;
using GumboQuery::SelectorPtr;

// The list is a function-local static, built on the first call and shared by reference afterwards.
// Its ten entries are indexed 0 to 9 by BM_ParseSelector, so a change in their number has to be
// matched in the DenseRange below.
const std::vector<std::string>& Texts() {
  static const std::vector<std::string> texts = {
      "html head title",
      "link[rel~=icon]",
      "form input[type=password]",
      "a[href]",
      "script[src]",
      "meta[http-equiv=refresh]",
      "iframe",
      "img[src]",
      "input[type=hidden]",
      "div.login > form:has(input[type=password]), a[href^=\"http\"]:not([href*=example])"};
  return texts;
}

const CDocument& TypicalPage() {
  static CDocument document;
  // An empty Source() marks the document as not yet parsed, so the page is built once and later
  // calls return the same document.
  if (document.Source().empty()) {
    std::string html = "<html><head><title>Sign in</title><link rel=icon href=/f.ico></head><body>";
    for (int i = 0; i < 100; ++i) {
      html += "<div class=row><a href=/p" + std::to_string(i) + ">link</a><span>text</span></div>";
    }
    html += "<form><input type=password></form></body></html>";
    document.Parse(html);
  }
  return document;
}

void BM_ParseSelector(benchmark::State& state) {
  const std::string& text = Texts()[state.range(0)];
  for (auto _ : state) {
    SelectorPtr selector(CParser::Create(text));
    benchmark::DoNotOptimize(selector.get());
  }
  state.SetLabel(text);
}

void BM_SearchParseEachTime(benchmark::State& state) {
  const CDocument& document = TypicalPage();
  for (auto _ : state) {
    // Find gets the text here, so each search pays for parsing its selector inside the timed loop.
    // One iteration covers the whole list, as in BM_SearchParsedOnce, which makes the two times
    // directly comparable.
    for (const std::string& text : Texts()) benchmark::DoNotOptimize(document.Find(text));
  }
}

void BM_SearchParsedOnce(benchmark::State& state) {
  const CDocument& document = TypicalPage();
  std::vector<SelectorPtr> selectors;
  // Parsing happens before the timed loop, leaving only the searches to be measured.
  for (const std::string& text : Texts()) selectors.emplace_back(CParser::Create(text));
  for (auto _ : state) {
    for (const SelectorPtr& selector : selectors) {
      benchmark::DoNotOptimize(document.Find(*selector));
    }
  }
}

BENCHMARK(BM_ParseSelector)->DenseRange(0, 9)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SearchParseEachTime)->Unit(benchmark::kMicrosecond);
// The main function in document_bench.cpp pairs this case with BM_SearchParseEachTime by name, so
// a rename must be made there too.
BENCHMARK(BM_SearchParsedOnce)->Unit(benchmark::kMicrosecond);

}  // namespace
