// URL parsing and registrable-domain lookups over real-shaped inputs.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/uri/suffix_provider.h"
#include "engine/data_providers/data_provider.h"
#include "utils/public_suffix.h"
#include "utils/uri.h"

namespace {

std::vector<std::string> MakeUrls(size_t count) {
  const char* schemes[] = {"https://", "http://", "", "HTTPS://"};
  const char* hosts[] = {
      "www.example.com",       "login.secure-bank.co.uk",       "a.b.c.d.example.org",
      "localhost:8080",        "user:pw@mail.example.net:8443", "[2001:db8::1]:443",
      "cdn.static.example.com"};
  const char* paths[] = {"/", "/index.html", "/a/b/c?x=1&y=2", "/login?next=%2Fhome#top",
                         "",  "/p#f?q=1"};
  std::mt19937 random(7);
  std::vector<std::string> urls;
  urls.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    urls.push_back(std::string(schemes[random() % 4]) + hosts[random() % 7] + paths[random() % 6]);
  }
  return urls;
}

void BM_UriParse(benchmark::State& state) {
  std::vector<std::string> urls = MakeUrls(1 << 16);
  size_t i = 0;
  for (auto _ : state) {
    Network::Uri uri(urls[i++ & 0xffff]);
    benchmark::DoNotOptimize(uri);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UriParse);

void BM_RegistrableDomain(benchmark::State& state) {
  auto provider = std::make_shared<mardel_bench::SuffixProvider>();
  for (const char* suffix : {"com", "uk", "co.uk", "org", "net"}) {
    phishing::IDataProvider::Item item;
    item.value = suffix;
    item.extraFields[phishing::ExtraFieldID::organizations].push_back("PSL");
    provider->Add(item);
  }
  std::string host;
  for (int64_t i = 0; i < state.range(0) - 2; ++i) host += "label" + std::to_string(i) + ".";
  host += "example.co.uk";
  std::shared_ptr<phishing::IDataProvider> base = provider;
  for (auto _ : state) benchmark::DoNotOptimize(utils::GetRegistrableDomain(base, host));
  state.SetLabel(std::to_string(state.range(0)) + " labels");
}
BENCHMARK(BM_RegistrableDomain)->DenseRange(3, 10, 7);

}  // namespace

BENCHMARK_MAIN();
