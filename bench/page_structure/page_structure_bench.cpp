// The structure items of a page (normalised-HTML hash 7, node keys 11, nodes 12, Sashimi texts
// and digests 20 to 25) for pages of 1 MB and 10 MB made of the bodies of the Node.js API pages
// under /usr/share/doc, against a bare gumbo parse and a bare SHA-256 of the same text; and the
// peak resident memory while the page's document and the hash's own document are both alive.
#include <benchmark/benchmark.h>
#include <gumbo.h>
#include <malloc.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/sha256.h"
#include "gumbo_query/document.h"
#include "web_analysis/web_data_extractor.h"
#include "web_analysis/web_data_getters.h"

namespace {

using web_analysis::WebDataExtractor;
using web_analysis::WebDataItem;

constexpr size_t kMegabyte = 1u << 20;

std::string BodyOf(const std::string& html) {
  size_t open = html.find("<body");
  size_t start = open == std::string::npos ? std::string::npos : html.find('>', open);
  size_t end = html.rfind("</body>");
  if (start == std::string::npos || end == std::string::npos || end <= start) return "";
  return html.substr(start + 1, end - start - 1);
}

// The bodies of the real pages, in name order, repeated until the page holds `size` bytes.
const std::string& Page(size_t size) {
  static std::map<size_t, std::string> pages;
  std::string& page = pages[size];
  if (!page.empty()) return page;
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/usr/share/doc/nodejs/api", ec)) {
    if (entry.path().extension() == ".html") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  std::vector<std::string> bodies;
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string body = BodyOf(text.str());
    if (!body.empty()) bodies.push_back(std::move(body));
  }
  if (bodies.empty()) bodies.push_back("<div class=row><a href=/x>link</a> text</div>\n");
  page = "<!DOCTYPE html><html><head><title>page</title></head><body>";
  for (size_t i = 0; page.size() < size; ++i) {
    const std::string& body = bodies[i % bodies.size()];
    page.append(body, 0, std::min(body.size(), size - page.size()));
  }
  return page;
}

std::shared_ptr<WebDataExtractor> Extractor(const std::string& page) {
  return std::make_shared<WebDataExtractor>("http://example.com/", page, "text/html", nullptr,
                                            nullptr);
}

void SetBytes(benchmark::State& state, size_t size) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

void BM_GumboParse(benchmark::State& state) {
  const std::string& page = Page(state.range(0) * kMegabyte);
  for (auto _ : state) {
    GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, page.data(), page.size());
    benchmark::DoNotOptimize(output);
    gumbo_destroy_output(&kGumboDefaultOptions, output);
  }
  SetBytes(state, page.size());
}

void BM_Sha256(benchmark::State& state) {
  const std::string& page = Page(state.range(0) * kMegabyte);
  for (auto _ : state) benchmark::DoNotOptimize(Sha256::Digest(page));
  SetBytes(state, page.size());
}

// The document (item 4) and the body items are computed outside the timed part; each iteration
// times one group of structure items on a fresh extractor.
template <typename Read>
void ItemsOfAParsedPage(benchmark::State& state, Read read) {
  const std::string& page = Page(state.range(0) * kMegabyte);
  for (auto _ : state) {
    state.PauseTiming();
    auto extractor = Extractor(page);
    web_analysis::GetWebDataItem<GumboQuery::CDocument>(*extractor, WebDataItem::Document);
    state.ResumeTiming();
    read(*extractor);
    state.PauseTiming();
    extractor.reset();
    state.ResumeTiming();
  }
  SetBytes(state, page.size());
}

void BM_Item7NormalizedHash(benchmark::State& state) {
  ItemsOfAParsedPage(state, [](WebDataExtractor& page) {
    benchmark::DoNotOptimize(page.GetValue(WebDataItem::HtmlNormalizedHash));
  });
}

void BM_Item11NodeKeysText(benchmark::State& state) {
  ItemsOfAParsedPage(state, [](WebDataExtractor& page) {
    benchmark::DoNotOptimize(page.GetValue(WebDataItem::NodeKeysText));
  });
}

void BM_Item12Nodes(benchmark::State& state) {
  ItemsOfAParsedPage(state, [](WebDataExtractor& page) {
    benchmark::DoNotOptimize(page.GetValue(WebDataItem::Nodes));
  });
}

void BM_Items20To25Sashimi(benchmark::State& state) {
  ItemsOfAParsedPage(state, [](WebDataExtractor& page) {
    benchmark::DoNotOptimize(page.GetValue(WebDataItem::SashimiFullHashHex));
  });
}

long ResidentKilobytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.compare(0, std::strlen(field), field) == 0) {
      return std::strtol(line.c_str() + std::strlen(field), nullptr, 10);
    }
  }
  return -1;
}

// Hands freed heap pages back and resets the peak resident size to the current one, so that
// the next peak counts fresh pages only.
void ResetPeak() {
  malloc_trim(0);
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

// Peak resident growth over the body: the page's document alone, then with item 7 computed
// beside it (the hash parses its own document while the page's is alive).
void BM_PeakResident(benchmark::State& state) {
  const std::string& page = Page(state.range(0) * kMegabyte);
  double documentMb = 0;
  double bothMb = 0;
  for (auto _ : state) {
    auto extractor = Extractor(page);
    web_analysis::GetWebDataItem<std::string>(*extractor, WebDataItem::HtmlText);
    ResetPeak();
    long base = ResidentKilobytes("VmRSS:");
    web_analysis::GetWebDataItem<GumboQuery::CDocument>(*extractor, WebDataItem::Document);
    documentMb = (ResidentKilobytes("VmHWM:") - base) / 1024.0;
    extractor->GetValue(WebDataItem::HtmlNormalizedHash);
    bothMb = (ResidentKilobytes("VmHWM:") - base) / 1024.0;
  }
  state.counters["page_MB"] = page.size() / double(kMegabyte);
  state.counters["document_MB"] = documentMb;
  state.counters["with_hash_MB"] = bothMb;
}

BENCHMARK(BM_GumboParse)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_Sha256)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_Item7NormalizedHash)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_Item11NodeKeysText)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_Item12Nodes)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_Items20To25Sashimi)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_PeakResident)->Arg(1)->Arg(10)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
