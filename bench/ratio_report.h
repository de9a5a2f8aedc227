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

// A benchmark named `subject`, or `subject` followed by parameters ("/64"), or starting with
// `subject` less its final '*', is compared with `baseline` followed by the same parameters:
// {"BM_Mine", "BM_Theirs"} pairs "BM_Mine/64" with "BM_Theirs/64". A baseline of several
// names joined by '+' is their sum.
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
      // Benchmarks timed in real time (threads) are compared in real time.
      const double time =
          run.run_name.time_type.empty() ? run.GetAdjustedCPUTime() : run.GetAdjustedRealTime();
      const double ns = time * NanosecondsPer(run.time_unit);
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
        std::string parameters;
        if (failed_.count(name) || !Matches(name, b.subject, &parameters)) continue;
        double base = 0;
        std::string base_name;
        if (!BaselineTime(b.baseline, parameters, &base, &base_name)) continue;
        if (!header) {
          std::printf("\n%-48s %-48s %8s\n", "benchmark", "baseline", "ratio");
          header = true;
        }
        std::printf("%-48s %-48s %8.3f\n", name.c_str(), base_name.c_str(), median / base);
      }
    }
    if (header)
      std::printf(
          "(medians over the repetitions; CPU time, real time where the benchmark uses it; below "
          "1: faster)\n");
    std::fflush(stdout);
  }

  static double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  }

 private:
  // True when `name` is `subject`'s; `parameters` receives its part from the first '/' after
  // the matched text ("" when none).
  static bool Matches(const std::string& name, const std::string& subject,
                      std::string* parameters) {
    size_t matched = 0;
    if (!subject.empty() && subject.back() == '*') {
      matched = subject.size() - 1;
      if (name.compare(0, matched, subject, 0, matched) != 0) return false;
    } else {
      matched = subject.size();
      if (name.compare(0, matched, subject) != 0) return false;
      if (name.size() > matched && name[matched] != '/') return false;
    }
    const size_t slash = name.find('/', matched);
    *parameters = slash == std::string::npos ? "" : name.substr(slash);
    return true;
  }

  // Sums the medians of the '+'-joined baseline names, each with `parameters` appended.
  bool BaselineTime(const std::string& baseline, const std::string& parameters, double* time,
                    std::string* shown) const {
    *time = 0;
    shown->clear();
    size_t from = 0;
    for (;;) {
      const size_t plus = baseline.find('+', from);
      const std::string name = baseline.substr(from, plus - from) + parameters;
      const auto found = medians_.find(name);
      if (found == medians_.end() || failed_.count(name)) return false;
      *time += found->second;
      *shown += (shown->empty() ? "" : " + ") + name;
      if (plus == std::string::npos) return true;
      from = plus + 1;
    }
  }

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
