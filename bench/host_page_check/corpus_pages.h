// The real-page corpus of the host-side page benchmarks and the per-page timing they share:
// every HTML page of 2 KB or more under /usr/share/doc, found at run time; thread CPU time;
// a page's check and its bare gumbo parse timed interleaved, medians of five; the summary of a
// per-page ratio distribution. Read-only after the first call; one thread.
#ifndef BENCH_HOST_PAGE_CHECK_CORPUS_PAGES_H_
#define BENCH_HOST_PAGE_CHECK_CORPUS_PAGES_H_

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace host_bench {

inline constexpr size_t kMinPageBytes = 2 * 1024;
// Pages below this are the "small" pages of the summaries.
inline constexpr size_t kSmallPageBytes = 10 * 1024;

struct CorpusPage {
  std::string path;
  std::string text;
};

// Every .html or .htm file of at least kMinPageBytes under /usr/share/doc, each file once (by
// canonical path), in path order. Exits the process when there is none.
const std::vector<CorpusPage>& CorpusPages();

// CPU time of this thread, in seconds: other work on a shared core does not count.
double ThreadSeconds();

// gumbo_parse_with_options with gumbo's defaults, then gumbo_destroy_output: the baseline.
void BareParse(const std::string& page);

// How many runs of `bare` one timed sample holds: enough for about a millisecond of bare
// parsing, so that the clock's resolution does not blur small pages. Runs `bare` (warm-up).
int RunsPerSample(const std::function<void()>& bare);

// The median of kSamples samples of `subject` and of `baseline`, each sample `runs` runs of it
// in thread CPU seconds, the two sides taking turns.
inline constexpr int kSamples = 5;
struct PairedMedians {
  double subject;
  double baseline;
};
PairedMedians InterleavedMedians(const std::function<void()>& subject,
                                 const std::function<void()>& baseline, int runs);

double Median(std::vector<double> values);

// Median, 90th percentile (nearest rank) and worst of per-page ratios, and the median over the
// pages below kSmallPageBytes.
struct RatioSummary {
  size_t pages = 0;
  size_t smallPages = 0;
  double median = 0;
  double p90 = 0;
  double worst = 0;
  double smallMedian = 0;
};
RatioSummary Summarise(const std::vector<double>& ratios, const std::vector<size_t>& pageSizes);

}  // namespace host_bench

#endif  // BENCH_HOST_PAGE_CHECK_CORPUS_PAGES_H_
