// Public-suffix walks over very long hosts (1 MB and below) against Debian's public suffix
// list: the cost must grow linearly with the host's length, whatever its number of labels.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>

#include "bench/uri/suffix_provider.h"
#include "engine/data_providers/data_provider.h"
#include "utils/public_suffix.h"

namespace {

// The rules of /usr/share/publicsuffix as provider entries ("*.ck" under "ck" with "PSL*",
// "!www.ck" under "www.ck" with "PSL!").
std::shared_ptr<phishing::IDataProvider> LoadSuffixList() {
  auto provider = std::make_shared<mardel_bench::SuffixProvider>();
  std::ifstream in("/usr/share/publicsuffix/public_suffix_list.dat");
  std::string line;
  while (std::getline(in, line)) {
    line = line.substr(0, line.find_first_of(" \t\r"));
    if (line.empty() || line.rfind("//", 0) == 0) continue;
    std::string marker = "PSL";
    if (line.rfind("*.", 0) == 0) {
      line.erase(0, 2);
      marker = "PSL*";
    } else if (line.front() == '!') {
      line.erase(0, 1);
      marker = "PSL!";
    }
    phishing::IDataProvider::Item item;
    item.value = line;
    item.extraFields[phishing::ExtraFieldID::organizations].push_back(marker);
    provider->Add(item);
  }
  return provider;
}

const std::shared_ptr<phishing::IDataProvider>& Suffixes() {
  static const std::shared_ptr<phishing::IDataProvider> provider = LoadSuffixList();
  return provider;
}

// A host of about `size` bytes ending in ".example.co.uk": two-byte labels ("a.a.a...") when
// `manyLabels`, otherwise one long first label.
std::string LongHost(size_t size, bool manyLabels) {
  const std::string tail = "example.co.uk";
  std::string host;
  host.reserve(size + tail.size());
  if (manyLabels) {
    while (host.size() < size) host += "a.";
  } else {
    host.assign(size, 'a');
    host += '.';
  }
  return host + tail;
}

template <std::string_view (*Walk)(const utils::DataProviderPtr&, std::string_view)>
void BM_Walk(benchmark::State& state, bool manyLabels) {
  const std::string host = LongHost(static_cast<size_t>(state.range(0)), manyLabels);
  const utils::DataProviderPtr& provider = Suffixes();
  for (auto _ : state) benchmark::DoNotOptimize(Walk(provider, host));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * host.size()));
  state.SetComplexityN(state.range(0));
}

void BM_RegistrableDomainManyLabels(benchmark::State& state) {
  BM_Walk<utils::GetRegistrableDomain>(state, true);
}
void BM_RegistrableDomainOneLongLabel(benchmark::State& state) {
  BM_Walk<utils::GetRegistrableDomain>(state, false);
}
void BM_StripPublicSuffixManyLabels(benchmark::State& state) {
  BM_Walk<utils::StripPublicSuffix>(state, true);
}

// The baseline: an ordinary host of the same list.
void BM_RegistrableDomainOrdinaryHost(benchmark::State& state) {
  const std::string host = "www.example.co.uk";
  const utils::DataProviderPtr& provider = Suffixes();
  for (auto _ : state) benchmark::DoNotOptimize(utils::GetRegistrableDomain(provider, host));
}

BENCHMARK(BM_RegistrableDomainOrdinaryHost);
BENCHMARK(BM_RegistrableDomainManyLabels)
    ->RangeMultiplier(4)
    ->Range(16 << 10, 1 << 20)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_RegistrableDomainOneLongLabel)
    ->RangeMultiplier(4)
    ->Range(16 << 10, 1 << 20)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_StripPublicSuffixManyLabels)
    ->RangeMultiplier(4)
    ->Range(16 << 10, 1 << 20)
    ->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
