// Cost of the body items of a page (normalised text, document, body digest, content type)
// against their floors (a bare gumbo parse, a bare SHA-256 of the same bytes), and of reading
// a computed item. Bodies are real HTML pages from /usr/share/doc, concatenated to size. The
// content-type sniff over a window of unclosed comments doubles in size from 1,280 to 10,240
// bytes (the window), against the pattern fold it replaced.
#include <benchmark/benchmark.h>
#include <gumbo.h>
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <boost/filesystem.hpp>
#include <boost/regex.hpp>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bench/ratio_report.h"
#include "engine/sha256.h"
#include "utils/lines.h"
#include "web_analysis/content_type.h"
#include "web_analysis/web_data_extractor.h"
#include "web_analysis/web_data_getters.h"

namespace {

using web_analysis::WebDataItem;

const std::string& DocPages() {
  static const std::string pages = [] {
    std::vector<std::string> paths;
    for (boost::filesystem::recursive_directory_iterator it("/usr/share/doc"), end; it != end;
         ++it) {
      if (it->path().extension() == ".html" && boost::filesystem::is_regular_file(it->path()))
        paths.push_back(it->path().string());
    }
    std::sort(paths.begin(), paths.end());
    // The inner bodies of the pages that gumbo parses without error, each in a div of one
    // document (the document item fails beyond 1000 parse errors).
    std::string all = "<!DOCTYPE html><html><head><title>docs</title></head><body>";
    for (const std::string& path : paths) {
      std::ifstream file(path, std::ios::binary);
      const std::string page((std::istreambuf_iterator<char>(file)),
                             std::istreambuf_iterator<char>());
      const size_t open = page.find("<body");
      const size_t start = open == std::string::npos ? open : page.find('>', open);
      const size_t close = page.rfind("</body>");
      if (start == std::string::npos || close == std::string::npos || close < start) continue;
      const std::string inner = "<div>" + page.substr(start + 1, close - start - 1) + "</div>\n";
      const std::string alone = "<!DOCTYPE html><html><body>" + inner;
      GumboOutput* output =
          gumbo_parse_with_options(&kGumboDefaultOptions, alone.data(), alone.size());
      const bool clean = output->errors.length == 0;
      gumbo_destroy_output(&kGumboDefaultOptions, output);
      if (clean) all += inner;
      if (all.size() > (12u << 20)) break;
    }
    return all;
  }();
  return pages;
}

// A body of `size` bytes: one page, then more pages until the size is reached.
std::string Body(size_t size) {
  const std::string& pages = DocPages();
  std::string body;
  while (body.size() < size) body.append(pages, 0, std::min(pages.size(), size - body.size()));
  return body;
}

long PeakRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Times the computation of `key` on fresh pages whose inputs (`prepared`) are computed first.
void MeasureItem(benchmark::State& state, WebDataItem key, std::vector<WebDataItem> prepared) {
  const std::string body = Body(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto page = std::make_shared<web_analysis::WebDataExtractor>("http://example.com/", body,
                                                                 "text/html", nullptr, nullptr);
    for (WebDataItem item : prepared) page->GetValue(item);
    state.ResumeTiming();
    benchmark::DoNotOptimize(page->GetValue(key));
    state.PauseTiming();
    page.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * body.size());
  state.counters["peak_rss_mb"] = PeakRssKb() / 1024.0;
}

void BM_HtmlText(benchmark::State& state) { MeasureItem(state, WebDataItem::HtmlText, {}); }
// Item 35 over a computed item 3 is exactly this detection.
void BM_ContentType(benchmark::State& state) {
  const std::string text = utils::NormalizeLinesCopy(Body(state.range(0)));
  for (auto _ : state)
    benchmark::DoNotOptimize(web_analysis::IsHtmlContent(text.data(), text.size()));
}
void BM_Document(benchmark::State& state) {
  MeasureItem(state, WebDataItem::Document, {WebDataItem::HtmlText, WebDataItem::ContentType});
}
void BM_HtmlHash(benchmark::State& state) { MeasureItem(state, WebDataItem::HtmlHash, {}); }

void BM_FloorGumboParse(benchmark::State& state) {
  const std::string text = utils::NormalizeLinesCopy(Body(state.range(0)));
  for (auto _ : state) {
    GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, text.data(), text.size());
    benchmark::DoNotOptimize(output);
    gumbo_destroy_output(&kGumboDefaultOptions, output);
  }
  state.SetBytesProcessed(state.iterations() * text.size());
}

void BM_FloorSha256(benchmark::State& state) {
  const std::string body = Body(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(Sha256::Digest(body.data(), body.size()));
  state.SetBytesProcessed(state.iterations() * body.size());
}

void BM_GetValueComputed(benchmark::State& state) {
  web_analysis::WebDataExtractor page("http://example.com/", Body(10 << 10), "", nullptr, nullptr);
  page.GetValue(WebDataItem::HtmlHash);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        web_analysis::GetWebDataItemPtr<std::array<uint8_t, 32>>(page, WebDataItem::HtmlHash));
  }
}

// The sniff as it was: a pattern fold of the window, each unclosed comment searched to the end.
bool FoldingIsHtmlContent(const std::string& text) {
  static const boost::regex filler("<!--[\\s\\S\\n]*?-->|\\s+");
  static const boost::regex marker(
      "<(?:!doctype\\s+html|head|title|html|body|meta|script|table)[/>\\s]"
      "|<a\\s[^<>/]*href\\s*=|<img\\s[^<>/]*src\\s*=",
      boost::regex::perl | boost::regex::icase);
  const char* begin = text.data();
  const char* windowEnd = begin + std::min<size_t>(text.size(), 10240);
  std::string filtered;
  const char* copied = begin;
  for (boost::cregex_iterator match(begin, windowEnd, filler), end;
       match != end && filtered.size() < 256; ++match) {
    filtered.append(copied, (*match)[0].first);
    filtered += ' ';
    copied = (*match)[0].second;
  }
  if (filtered.size() < 256) filtered.append(copied, windowEnd);
  if (filtered.size() > 256) filtered.resize(256);
  return boost::regex_search(filtered, marker);
}

// "<!--" repeated state.range(0) times: no comment closes.
std::string OpenComments(benchmark::State& state) {
  std::string text;
  for (int64_t i = 0; i < state.range(0); ++i) text += "<!--";
  return text;
}

void BM_SniffOpenComments(benchmark::State& state) {
  const std::string text = OpenComments(state);
  for (auto _ : state) {
    benchmark::DoNotOptimize(web_analysis::IsHtmlContent(text.data(), text.size()));
  }
  state.SetBytesProcessed(state.iterations() * text.size());
}

void BM_SniffOpenCommentsFolding(benchmark::State& state) {
  const std::string text = OpenComments(state);
  for (auto _ : state) benchmark::DoNotOptimize(FoldingIsHtmlContent(text));
  state.SetBytesProcessed(state.iterations() * text.size());
}

#define BODY_SIZES Arg(10 << 10)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_HtmlText)->BODY_SIZES;
BENCHMARK(BM_ContentType)->BODY_SIZES;
BENCHMARK(BM_Document)->BODY_SIZES;
BENCHMARK(BM_FloorGumboParse)->BODY_SIZES;
BENCHMARK(BM_HtmlHash)->BODY_SIZES;
BENCHMARK(BM_FloorSha256)->BODY_SIZES;
BENCHMARK(BM_GetValueComputed);
#define OPEN_COMMENTS Arg(320)->Arg(640)->Arg(1280)->Arg(2560)->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_SniffOpenComments)->OPEN_COMMENTS;
BENCHMARK(BM_SniffOpenCommentsFolding)->OPEN_COMMENTS;

}  // namespace

int main(int argc, char** argv) {
  return mardel_bench::RunWithRatios(
      argc, argv,
      {{"BM_Document", "BM_FloorGumboParse"},
       {"BM_HtmlHash", "BM_FloorSha256"},
       {"BM_SniffOpenComments", "BM_SniffOpenCommentsFolding"},
       // Each size against the half size: about 2 for a linear sniff.
       {"BM_SniffOpenComments/640", "BM_SniffOpenComments/320"},
       {"BM_SniffOpenComments/1280", "BM_SniffOpenComments/640"},
       {"BM_SniffOpenComments/2560", "BM_SniffOpenComments/1280"},
       {"BM_SniffOpenCommentsFolding/640", "BM_SniffOpenCommentsFolding/320"},
       {"BM_SniffOpenCommentsFolding/1280", "BM_SniffOpenCommentsFolding/640"},
       {"BM_SniffOpenCommentsFolding/2560", "BM_SniffOpenCommentsFolding/1280"}});
}
