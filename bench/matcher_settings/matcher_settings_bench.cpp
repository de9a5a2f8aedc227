// The character-mapping normaliser and the loading of items through the matcher settings.
//
// Normalize: the HTML files under /usr/share/doc as UTF-32 (1 MiB and 10 MiB of code points)
// with 'rn' -> 'm' and 'm' -> 'rn'. Baseline: the same mappings applied in place, replacing
// each sequence where it stands (every replacement of another length moves the rest of the
// text), over 1 MiB.
//
// AddItem: 1,000,000 "string" items into one exact-string provider. Baseline: Strings::Add of
// the same values, already decoded, into a fresh provider.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/page_text.h"
#include "engine/analyser_matches_settings.h"
#include "engine/data_providers/strings.h"
#include "engine/utf32_normalizer.h"
#include "utils/utf.h"

namespace {

using phishing::IDataProvider;
using phishing::analysis::AnalyserMatchesSettings;

constexpr size_t kMiB = 1024 * 1024;

// `bytes` bytes of UTF-32 text.
const std::u32string& Text(size_t bytes) {
  static std::map<size_t, std::u32string> texts;
  std::u32string& text = texts[bytes];
  if (text.empty()) {
    text = utils::Utf8ToUtf32(bench::PageText(bytes));
    text.resize(bytes / sizeof(char32_t));
  }
  return text;
}

const std::vector<std::pair<std::u32string, std::u32string>> kMappings = {{U"rn", U"m"},
                                                                          {U"m", U"rn"}};

// Replaces each mapped sequence where it stands, longest first, and goes on after the
// replacement.
void NormalizeInPlace(std::u32string& text) {
  std::unordered_map<std::u32string, std::u32string> mappings(kMappings.begin(), kMappings.end());
  size_t longest = 0;
  for (const auto& [from, to] : kMappings) longest = std::max(longest, from.size());
  size_t pos = 0;
  while (pos < text.size()) {
    bool replaced = false;
    for (size_t length = std::min(longest, text.size() - pos); length > 0 && !replaced; --length) {
      const auto found = mappings.find(text.substr(pos, length));
      if (found == mappings.end()) continue;
      text.replace(pos, length, found->second);
      pos += found->second.size();
      replaced = true;
    }
    if (!replaced) ++pos;
  }
}

void BM_Normalize(benchmark::State& state) {
  const std::u32string& text = Text(static_cast<size_t>(state.range(0)) * kMiB);
  const auto builder = phishing::CreateUtf32NormalizerBuilder();
  for (const auto& [from, to] : kMappings) builder->AddMapping(from, to);
  const auto normalizer = builder->Build();
  std::u32string work;
  for (auto _ : state) {
    state.PauseTiming();
    work = text;
    state.ResumeTiming();
    normalizer->Normalize(work);
    benchmark::DoNotOptimize(work.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size() * 4));
}
BENCHMARK(BM_Normalize)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_NormalizeInPlaceBaseline(benchmark::State& state) {
  const std::u32string& text = Text(static_cast<size_t>(state.range(0)) * kMiB);
  std::u32string work;
  for (auto _ : state) {
    state.PauseTiming();
    work = text;
    state.ResumeTiming();
    NormalizeInPlace(work);
    benchmark::DoNotOptimize(work.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size() * 4));
}
BENCHMARK(BM_NormalizeInPlaceBaseline)->Arg(1)->Unit(benchmark::kMillisecond);

// Host-name-like values of 20 to 30 bytes, all different.
const std::vector<IDataProvider::Item>& Items() {
  static const std::vector<IDataProvider::Item> items = [] {
    std::vector<IDataProvider::Item> made(1000000);
    for (size_t i = 0; i < made.size(); ++i) {
      made[i].value = "login-" + std::to_string(i * 7919) + ".bank.example";
    }
    return made;
  }();
  return items;
}

void BM_AddItem(benchmark::State& state) {
  const auto& items = Items();
  for (auto _ : state) {
    auto settings = std::make_unique<AnalyserMatchesSettings>();
    for (const auto& item : items) settings->AddItem("substrings", "equal", "string", item);
    state.PauseTiming();
    settings.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * items.size()));
}
BENCHMARK(BM_AddItem)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_StringsAddBaseline(benchmark::State& state) {
  const auto& items = Items();
  for (auto _ : state) {
    auto provider = std::make_unique<phishing::data_providers::Strings>();
    for (const auto& item : items) provider->Add(item);
    state.PauseTiming();
    provider.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * items.size()));
}
BENCHMARK(BM_StringsAddBaseline)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
