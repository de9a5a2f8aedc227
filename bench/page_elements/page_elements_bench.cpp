// Element items of a page with 50,000 links and images against the bare selector searches on
// the same document; e-mail collection over a URL of 1,000 parameters of 2 KB each, and over one
// parameter value "g:" followed by "a@b," 4,000 to 32,000 times (16 to 128 KB; a group of
// mailboxes that never ends, which a backtracking match explores exponentially).
#include <benchmark/benchmark.h>

#include <set>
#include <string>
#include <utility>

#include "bench/ratio_report.h"
#include "gumbo_query/document.h"
#include "utils/uri.h"
#include "web_analysis/html/page_elements.h"
#include "web_analysis/url_emails.h"

namespace {

// Times element getters and e-mail collection on inputs prepared before the timed loops. The
// shared page is built and parsed on the first call and then reused by the selector and item
// benchmarks, so neither times the parse and both walk the same nodes. The e-mail benchmarks build
// their own inputs and touch no page. Main sets the item benchmark against the selector one.
const GumboQuery::CDocument& Page() {
  static const GumboQuery::CDocument* document = [] {
    std::string html = "<html lang=en><head><title>Sign in</title>";
    for (int i = 0; i < 25000; ++i) {
      html += "<link rel=icon href=\"https://cdn" + std::to_string(i % 97) + ".example/f.ico\">";
    }
    html += "</head><body><input value=\"user\" placeholder=\"Login\">";
    for (int i = 0; i < 25000; ++i)
      html += "<img src=\"/i/" + std::to_string(i) + ".png\"><!--c-->";
    html += "</body></html>";
    // Held through a pointer that is never deleted, so references to the document stay valid until
    // the process ends.
    auto* d = new GumboQuery::CDocument();
    d->Parse(html);
    return d;
  }();
  return *document;
}

void BM_Selectors(benchmark::State& state) {
  const auto& document = Page();
  for (auto _ : state) {
    // The link selector is listed twice so that, with the comments, seven searches stand against
    // the seven getter calls of BM_ElementItems. Dropping the repeat would raise the ratio.
    for (const char* selector : {"html head title", "html body input", "html head link", "img",
                                 "html head link", "html"}) {
      benchmark::DoNotOptimize(document.Find(selector).NodeCount());
    }
    benchmark::DoNotOptimize(document.FindComments().NodeCount());
  }
}

void BM_ElementItems(benchmark::State& state) {
  const auto& document = Page();
  for (auto _ : state) {
    benchmark::DoNotOptimize(web_analysis::html::GetHeaderTitles(document));
    benchmark::DoNotOptimize(web_analysis::html::GetInputs(document));
    benchmark::DoNotOptimize(web_analysis::html::GetHeadLinks(document));
    benchmark::DoNotOptimize(web_analysis::html::GetFaviconCandidates(document));
    benchmark::DoNotOptimize(web_analysis::html::GetImageSources(document));
    benchmark::DoNotOptimize(web_analysis::html::GetPageLanguage(document));
    benchmark::DoNotOptimize(web_analysis::html::GetComments(document));
  }
}

void BM_EmailsInUrl(benchmark::State& state) {
  std::string url = "https://h.example/p?";
  for (int i = 0; i < 1000; ++i) {
    url += "p" + std::to_string(i) + "=" + std::string(2000, 'a') + "@example.com&";
  }
  const Network::Uri parsed(url);
  for (auto _ : state) {
    // A fresh set for each iteration, so that later ones do not meet addresses already inserted.
    std::set<std::string> emails;
    benchmark::DoNotOptimize(web_analysis::FindEmailsInUrl(parsed, emails));
  }
}

void BM_EmailsOpenGroup(benchmark::State& state) {
  std::string value = "g:";
  for (int64_t i = 0; i < state.range(0); ++i) value += "a@b,";
  const std::pair<std::string, std::string> parameter("to", value);
  for (auto _ : state) {
    std::set<std::string> emails;
    benchmark::DoNotOptimize(web_analysis::CollectEmailsFromPair(parameter, emails));
  }
}

// The sizes double, so the growth can be read off: linear work doubles from step to step,
// quadratic work quadruples.
BENCHMARK(BM_EmailsOpenGroup)
    ->Arg(4000)
    ->Arg(8000)
    ->Arg(16000)
    ->Arg(32000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Selectors)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
// The repetition count is part of the reported name ("/repeats:3"), and the ratio pairs names with
// equal parameters, so BM_Selectors must keep the same count.
BENCHMARK(BM_ElementItems)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_EmailsInUrl)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  return mardel_bench::RunWithRatios(argc, argv, {{"BM_ElementItems", "BM_Selectors"}});
}
