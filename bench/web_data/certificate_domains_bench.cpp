// The certificate's host names (the DNS names and a subject CN that holds a host name) for a
// leaf certificate whose CN is "1." repeated to 8, 16, 32, 64 KB and 1 MB: no host name in it,
// so the whole CN is searched. BM_CertificateDomains computes the item on a fresh page each
// iteration; its time must about double with the CN. The baseline is the host-name pattern the
// item used to search with (one unanchored PCRE2 search of the whole CN), up to 64 KB.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "testing/web_analysis/extractor_builder.h"
#include "testing/web_analysis/stub_certificate.h"
#include "utils/regex/regex.h"
#include "web_analysis/web_data_getters.h"

namespace {

using web_analysis::WebDataItem;

std::string Cn(int64_t kilobytes) {
  std::string cn;
  while (cn.size() < static_cast<size_t>(kilobytes) << 10) cn += "1.";
  return cn;
}

void BM_CertificateDomains(benchmark::State& state) {
  phishing::ssl::CertificateInfo info;
  info.subjectCN = Cn(state.range(0));
  info.subjectAltNames.push_back({phishing::ssl::SubjectAltNameType::DnsName, {"shop.example"}});
  auto chain = std::make_shared<web_testing::StubCertificateChain>(
      std::make_shared<web_testing::StubCertificate>(info));
  web_testing::ExtractorBuilder builder;
  builder.Url("https://shop.example/").Chain(chain);
  size_t domains = 0;
  for (auto _ : state) {
    auto page = builder.Build();
    domains = web_analysis::GetWebDataItem<std::vector<std::string>>(
                  *page, WebDataItem::LeafCertificateDomains)
                  .size();
  }
  state.counters["domains"] = static_cast<double>(domains);  // 1: the CN is not added
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * info.subjectCN.size()));
}

void BM_FormerPattern(benchmark::State& state) {
  const utils::regex::pcre2::Regex pattern(
      R"re((?:\*\.)?(?:[A-Za-z\d\-]{1,63}\.)+(?:(?:xn\-\-[A-Za-z\d\-]{1,59})|(?:[A-Za-z]{1,63})))re",
      true);
  const std::string cn = Cn(state.range(0));
  bool found = false;
  for (auto _ : state) found = pattern.Search(cn);
  state.counters["found"] = found;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * cn.size()));
}

BENCHMARK(BM_CertificateDomains)
    ->Arg(8)
    ->Arg(16)
    ->Arg(32)
    ->Arg(64)
    ->Arg(1024)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FormerPattern)->Arg(8)->Arg(16)->Arg(32)->Arg(64)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
