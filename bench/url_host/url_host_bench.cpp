// Host extraction and authority split over a mix of real-shaped URLs, with the number of heap
// allocations per call. Baseline: one scan of each URL for its first '/', '?' or '#'.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/allocation_counter.h"
#include "bench/ratio_report.h"
#include "tova/network/extract_host.h"
#include "tova/network/ip_address.h"
#include "tova/network/split_host_port.h"

namespace {

const std::vector<std::string>& Urls() {
  static const std::vector<std::string> urls = {
      "https://www.example.com/",
      "http://login.bank-secure.example.co.uk/signin?session=8f3a2c&next=%2Faccount",
      "https://user:secret@mail.example.org:8443/inbox/42#message",
      "URL:http://10.0.0.1:8080/admin/config.php",
      "http://[fe80::1%12]:8443/status",
      "example.com/path/to/page.html",
      "192.168.1.1",
      "mailto:someone@example.com",
      "file://server/share/doc.txt",
      "https://cdn.example.net/assets/js/app.min.js?v=20240101",
      "ftp://files.example.com:21/pub/",
      "host.example:443",
  };
  return urls;
}

// Authorities of the URLs above, with whether their URL has a scheme.
const std::vector<std::pair<std::string, bool>>& Authorities() {
  static const std::vector<std::pair<std::string, bool>> authorities = {
      {"www.example.com", true},       {"login.bank-secure.example.co.uk", true},
      {"mail.example.org:8443", true}, {"10.0.0.1:8080", false},
      {"[fe80::1%12]:8443", true},     {"example.com", false},
      {"192.168.1.1", false},          {"files.example.com:21", true},
  };
  return authorities;
}

void BM_ScanBaseline(benchmark::State& state) {
  const auto& urls = Urls();
  size_t i = 0;
  for (auto _ : state) {
    const std::string& url = urls[i++ % urls.size()];
    benchmark::DoNotOptimize(url.find_first_of("/?#"));
  }
}

void BM_ExtractHost(benchmark::State& state) {
  const auto& urls = Urls();
  size_t i = 0;
  const size_t before = mardel_bench::AllocationCount();
  for (auto _ : state) {
    const std::string& url = urls[i++ % urls.size()];
    benchmark::DoNotOptimize(tova::network::ExtractHost(url.data(), url.size()));
  }
  state.counters["allocs/call"] =
      benchmark::Counter(static_cast<double>(mardel_bench::AllocationCount() - before) /
                         static_cast<double>(state.iterations()));
}

void BM_ExtractHostAndIsPrivate(benchmark::State& state) {
  const auto& urls = Urls();
  size_t i = 0;
  const size_t before = mardel_bench::AllocationCount();
  for (auto _ : state) {
    const std::string& url = urls[i++ % urls.size()];
    const std::string_view host = tova::network::ExtractHost(url.data(), url.size());
    benchmark::DoNotOptimize(tova::network::IsPrivateAddress(host));
  }
  state.counters["allocs/call"] =
      benchmark::Counter(static_cast<double>(mardel_bench::AllocationCount() - before) /
                         static_cast<double>(state.iterations()));
}

void BM_SplitHostPort(benchmark::State& state) {
  const auto& authorities = Authorities();
  size_t i = 0;
  const size_t before = mardel_bench::AllocationCount();
  for (auto _ : state) {
    const auto& [text, has_scheme] = authorities[i++ % authorities.size()];
    tova::network::TextRange host;
    tova::network::TextRange port;
    tova::network::SplitHostPort(tova::network::TextRange(text), has_scheme, host, port);
    benchmark::DoNotOptimize(host);
    benchmark::DoNotOptimize(port);
  }
  state.counters["allocs/call"] =
      benchmark::Counter(static_cast<double>(mardel_bench::AllocationCount() - before) /
                         static_cast<double>(state.iterations()));
}

BENCHMARK(BM_ScanBaseline)->Iterations(1000000);
BENCHMARK(BM_ExtractHost)->Iterations(1000000);
BENCHMARK(BM_ExtractHostAndIsPrivate)->Iterations(1000000);
BENCHMARK(BM_SplitHostPort)->Iterations(1000000);

}  // namespace

int main(int argc, char** argv) {
  return mardel_bench::RunWithRatios(argc, argv,
                                     {{"BM_ExtractHost", "BM_ScanBaseline"},
                                      {"BM_ExtractHostAndIsPrivate", "BM_ScanBaseline"},
                                      {"BM_SplitHostPort", "BM_ScanBaseline"}});
}
