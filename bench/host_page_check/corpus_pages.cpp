/*
 * Collects HTML pages from the machine's documentation tree and times work on them against a
 * baseline. RunsPerSample sizes a sample from one baseline run, InterleavedMedians times both
 * sides with that count, and Summarise condenses the ratios its caller has gathered. Times are CPU
 * time of the calling thread, so work handed to other threads is not counted.
 */
#include "bench/host_page_check/corpus_pages.h"

#include <gumbo.h>
#include <time.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace host_bench {
namespace {

bool IsHtmlName(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  // tolower is undefined for negative values, hence the unsigned char parameter.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".html" || extension == ".htm";
}

std::vector<CorpusPage> FindPages() {
  namespace fs = std::filesystem;
  std::vector<CorpusPage> pages;
  std::set<std::string> seen;
  std::error_code error;
  // With an error_code the walk does not throw; an error ends it, and the pages found so far are
  // kept.
  for (fs::recursive_directory_iterator
           it("/usr/share/doc", fs::directory_options::skip_permission_denied, error),
       end;
       !error && it != end; it.increment(error)) {
    std::error_code ignored;
    if (!it->is_regular_file(ignored) || !IsHtmlName(it->path())) continue;
    if (it->file_size(ignored) < kMinPageBytes) continue;
    // A file reachable through several links is kept under the path the walk meets first.
    if (!seen.insert(fs::canonical(it->path(), ignored).string()).second) continue;
    std::ifstream file(it->path(), std::ios::binary);
    pages.push_back({it->path().string(), std::string(std::istreambuf_iterator<char>(file),
                                                      std::istreambuf_iterator<char>())});
  }
  // Directory order is unspecified; sorting makes the page order repeatable.
  std::sort(pages.begin(), pages.end(),
            [](const CorpusPage& a, const CorpusPage& b) { return a.path < b.path; });
  if (pages.empty()) {
    std::fprintf(stderr, "no HTML page of 2 KB or more under /usr/share/doc\n");
    std::exit(1);
  }
  return pages;
}

}  // namespace

const std::vector<CorpusPage>& CorpusPages() {
  static const std::vector<CorpusPage> pages = FindPages();
  return pages;
}

double ThreadSeconds() {
  timespec now;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void BareParse(const std::string& page) {
  GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, page.data(), page.size());
  gumbo_destroy_output(&kGumboDefaultOptions, output);
}

int RunsPerSample(const std::function<void()>& bare) {
  const double start = ThreadSeconds();
  bare();
  const double once = ThreadSeconds() - start;
  // A 30-microsecond run gives 34 runs, a 5-millisecond run gives 1. The 1e-7 floor avoids
  // dividing by zero when the clock shows no progress, and the cap then limits the count to 1,000.
  return std::clamp(static_cast<int>(std::ceil(1e-3 / std::max(once, 1e-7))), 1, 1000);
}

PairedMedians InterleavedMedians(const std::function<void()>& subject,
                                 const std::function<void()>& baseline, int runs) {
  std::vector<double> subjectTimes;
  std::vector<double> baselineTimes;
  auto sample = [runs](const std::function<void()>& run) {
    const double start = ThreadSeconds();
    for (int i = 0; i < runs; ++i) run();
    return ThreadSeconds() - start;
  };
  // Taking turns spreads slow drift, such as a changing clock frequency, over both sides. The
  // times are for whole samples, not single runs, which cancels out in a ratio.
  for (int i = 0; i < kSamples; ++i) {
    subjectTimes.push_back(sample(subject));
    baselineTimes.push_back(sample(baseline));
  }
  return {Median(subjectTimes), Median(baselineTimes)};
}

// Taken by value because it sorts. {1, 2, 4, 10} gives 3, and an empty list gives 0.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  if (n == 0) return 0;
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

RatioSummary Summarise(const std::vector<double>& ratios, const std::vector<size_t>& pageSizes) {
  RatioSummary summary;
  std::vector<double> sorted = ratios;
  std::sort(sorted.begin(), sorted.end());
  std::vector<double> small;
  // The two vectors run in parallel, so pageSizes needs an entry for each ratio.
  for (size_t i = 0; i < ratios.size(); ++i) {
    if (pageSizes[i] < kSmallPageBytes) small.push_back(ratios[i]);
  }
  summary.pages = sorted.size();
  summary.smallPages = small.size();
  if (sorted.empty()) return summary;
  summary.median = Median(sorted);
  // With 25 ratios the rank is ceil(22.5) = 23, which is index 22.
  const size_t rank = static_cast<size_t>(std::ceil(0.9 * static_cast<double>(sorted.size())));
  summary.p90 = sorted[std::max<size_t>(rank, 1) - 1];
  summary.worst = sorted.back();
  summary.smallMedian = Median(small);
  return summary;
}

}  // namespace host_bench
