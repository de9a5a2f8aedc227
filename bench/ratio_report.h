// RunWithRatios: the main of a benchmark that has baselines. Runs the registered benchmarks with
// the console reporter, then prints each benchmark's median CPU time divided by its baseline's
// (the median over --benchmark_repetitions; one run without repetitions), so that both sides of
// a ratio always come from the same run. Called once, from main.
#ifndef BENCH_RATIO_REPORT_H_
#define BENCH_RATIO_REPORT_H_

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace mardel_bench {

// Every benchmark whose name starts with `subject` is compared with the benchmark named the
// same with `subject` replaced by `baseline` ("BM_Mine/64" with "BM_Theirs/64").
struct Baseline {
  std::string subject;
  std::string baseline;
};

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(std::vector<Baseline> baselines)
      : benchmark::ConsoleReporter(OO_None), baselines_(std::move(baselines)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    benchmark::ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const std::string name = run.run_name.str();
      const double ns = run.GetAdjustedCPUTime() * NanosecondsPer(run.time_unit);
      if (run.error_occurred) {
        failed_[name] = true;
      } else if (run.run_type == Run::RT_Iteration) {
        times_[name].push_back(ns);
      } else if (run.aggregate_name == "median") {
        medians_[name] = ns;  // the only figure with --benchmark_report_aggregates_only
      }
    }
  }

  void Finalize() override {
    benchmark::ConsoleReporter::Finalize();
    for (const auto& [name, times] : times_) medians_.emplace(name, Median(times));
    bool header = false;
    for (const auto& [name, median] : medians_) {
      for (const Baseline& b : baselines_) {
        if (name.compare(0, b.subject.size(), b.subject) != 0) continue;
        const std::string base = b.baseline + name.substr(b.subject.size());
        const auto found = medians_.find(base);
        if (found == medians_.end() || failed_.count(base) || failed_.count(name)) continue;
        if (!header) {
          std::printf("\n%-48s %-48s %8s\n", "benchmark", "baseline", "ratio");
          header = true;
        }
        std::printf("%-48s %-48s %8.3f\n", name.c_str(), base.c_str(), median / found->second);
      }
    }
    if (header) std::printf("(median CPU time over the repetitions; below 1: faster)\n");
    std::fflush(stdout);
  }

  static double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  }

 private:
  static double NanosecondsPer(benchmark::TimeUnit unit) {
    switch (unit) {
      case benchmark::kSecond:
        return 1e9;
      case benchmark::kMillisecond:
        return 1e6;
      case benchmark::kMicrosecond:
        return 1e3;
      default:
        return 1;
    }
  }

  std::vector<Baseline> baselines_;
  std::map<std::string, std::vector<double>> times_;
  std::map<std::string, double> medians_;
  std::map<std::string, bool> failed_;
};

// Initialises the library from the command line and runs every selected benchmark; 1 on an
// unknown argument.
inline int RunWithRatios(int argc, char** argv, std::vector<Baseline> baselines) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter(std::move(baselines));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace mardel_bench

#endif  // BENCH_RATIO_REPORT_H_
