// The table-driven substring automaton against the sorted-edge automaton it replaced, and the
// regular-expression provider behind its prefilter against running every pattern, over real
// HTML from /usr/share/doc. Stored strings are two-word phrases of words from the same pages
// (one in fifty is a phrase of the pages themselves), so scans walk real partial matches.
//   Dfa/<stored>/<KiB>, Reference/<stored>/<KiB>: one FindAll over the text
//   BuildDfa/<stored>, BuildReference/<stored>: construction; heap_MiB is what the automaton
//     keeps, peak_MiB the most heap the construction used
//   Prefiltered/<patterns>/<KiB>, EveryPattern/<patterns>/<KiB>: one lookup in the session's
//     match context
#include <benchmark/benchmark.h>

#include <list>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/heap_counter.h"
#include "bench/page_text.h"
#include "bench/ratio_report.h"
#include "engine/data_providers/regexes.h"
#include "engine/data_providers/session_resources.h"
#include "engine/data_providers/substring_automaton.h"
#include "testing/engine/reference_substring_automaton.h"
#include "utils/regex/regex.h"

namespace {

using phishing::data_providers::SubstringAutomaton;
using phishing::testing::ReferenceSubstringAutomaton;

constexpr double kMiB = 1024.0 * 1024.0;

const std::string& Corpus() {
  static const std::string text = bench::PageText(4 << 20);
  return text;
}

const std::string& Page(int64_t kib) {
  static std::map<int64_t, std::string> pages;
  std::string& page = pages[kib];
  // Taken from the end of the corpus; the phrases come from all of it.
  if (page.empty()) page = Corpus().substr(Corpus().size() - static_cast<size_t>(kib) * 1024);
  return page;
}

// The words of the corpus (letters only, three or more), in corpus order.
const std::vector<std::string>& Words() {
  static const std::vector<std::string> words = [] {
    std::vector<std::string> found;
    std::string word;
    for (const char c : Corpus()) {
      const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
      if (letter) {
        word.push_back(c);
        continue;
      }
      if (word.size() >= 3) found.push_back(word);
      word.clear();
    }
    return found;
  }();
  return words;
}

std::vector<std::string> Phrases(size_t count) {
  std::mt19937 random(7);
  const std::vector<std::string>& words = Words();
  std::vector<std::string> phrases;
  phrases.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const size_t at = random() % (words.size() - 1);
    if (i % 50 == 0) {
      phrases.push_back(words[at] + " " + words[at + 1]);  // likely on the pages
    } else {
      phrases.push_back(words[at] + " " + words[random() % words.size()]);
    }
  }
  return phrases;
}

const std::vector<std::string>& CachedPhrases(int64_t count) {
  static std::map<int64_t, std::vector<std::string>> phrases;
  auto& made = phrases[count];
  if (made.empty()) made = Phrases(static_cast<size_t>(count));
  return made;
}

template <typename Automaton>
const Automaton& CachedAutomaton(int64_t count) {
  static std::map<int64_t, std::unique_ptr<Automaton>> automata;
  auto& made = automata[count];
  if (!made) made = std::make_unique<Automaton>(CachedPhrases(count));
  return *made;
}

template <typename Automaton>
void Scan(benchmark::State& state) {
  const Automaton& automaton = CachedAutomaton<Automaton>(state.range(0));
  const std::string& page = Page(state.range(1));
  size_t found = automaton.FindAll(page).size();  // warm
  for (auto _ : state) {
    const std::vector<uint32_t> answer = automaton.FindAll(page);
    found = answer.size();
    benchmark::DoNotOptimize(answer.data());
  }
  state.counters["found"] = static_cast<double>(found);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}

void BM_Dfa(benchmark::State& state) { Scan<SubstringAutomaton>(state); }
void BM_Reference(benchmark::State& state) { Scan<ReferenceSubstringAutomaton>(state); }

template <typename Automaton>
void Build(benchmark::State& state) {
  const std::vector<std::string>& phrases = CachedPhrases(state.range(0));
  double kept = 0;
  double peak = 0;
  for (auto _ : state) {
    const size_t before = mardel_bench::ResetHeapPeak();
    auto automaton = std::make_unique<Automaton>(phrases);
    kept = static_cast<double>(mardel_bench::LiveHeapBytes() - before);
    peak = static_cast<double>(mardel_bench::PeakHeapBytes() - before);
    benchmark::DoNotOptimize(automaton.get());
  }
  state.counters["heap_MiB"] = kept / kMiB;
  state.counters["peak_MiB"] = peak / kMiB;
}

void BM_BuildDfa(benchmark::State& state) { Build<SubstringAutomaton>(state); }
void BM_BuildReference(benchmark::State& state) { Build<ReferenceSubstringAutomaton>(state); }

// Database-like rule patterns: anchored ones as the generated set has them, phrase and
// two-word searches anywhere, and a tenth without any literal.
std::vector<std::string> Patterns(size_t count) {
  std::mt19937 random(11);
  const std::vector<std::string>& words = Words();
  auto word = [&] { return words[random() % words.size()]; };
  std::vector<std::string> patterns;
  for (size_t i = 0; patterns.size() < count; ++i) {
    const size_t at = random() % (words.size() - 1);
    switch (i % 10) {
      case 0:
      case 1:
      case 2:
      case 3:
        patterns.push_back("(?i)" + word() + "[0-9]{2,4}" + word());
        break;
      case 4:
      case 5:
        patterns.push_back(i % 20 == 4 ? ".*" + words[at] + " " + words[at + 1] + ".*"
                                       : ".*" + word() + " " + word() + ".*");
        break;
      case 6:
      case 7:
      case 8:
        patterns.push_back("(?i).*" + word() + ".{0,20}" + word() + ".*");
        break;
      default:
        patterns.push_back(".*[0-9]{" + std::to_string(12 + i % 7) + "}.*");
        break;
    }
  }
  return patterns;
}

struct RegexFixture {
  explicit RegexFixture(size_t count) {
    for (const std::string& pattern : Patterns(count)) {
      regexes.Add({pattern, false, {}});
      every.emplace(pattern, utils::regex::pcre2::CompileRulePattern(pattern, true));
    }
    regexes.PrepareLookups();
  }
  phishing::data_providers::Regexes regexes;
  // The same patterns in the provider's hashing and insertion order, run one after another.
  std::unordered_map<std::string, utils::regex::pcre2::Regex> every;
};

const RegexFixture& CachedRegexes(int64_t count) {
  static std::map<int64_t, std::unique_ptr<RegexFixture>> fixtures;
  auto& made = fixtures[count];
  if (!made) made = std::make_unique<RegexFixture>(static_cast<size_t>(count));
  return *made;
}

void BM_Prefiltered(benchmark::State& state) {
  const RegexFixture& fixture = CachedRegexes(state.range(0));
  const std::string& page = Page(state.range(1));
  const phishing::SessionResources resources;
  std::list<phishing::IDataProvider::Item> out;
  fixture.regexes.FindWithResources(page, &resources, 0, out);  // warm
  for (auto _ : state) {
    out.clear();
    fixture.regexes.FindWithResources(page, &resources, 0, out);
  }
  state.counters["found"] = static_cast<double>(out.size());
}

void BM_EveryPattern(benchmark::State& state) {
  const RegexFixture& fixture = CachedRegexes(state.range(0));
  const std::string& page = Page(state.range(1));
  const phishing::SessionResources resources;
  size_t found = 0;
  auto run = [&] {
    bool utfCheck = true;
    found = 0;
    for (const auto& [pattern, regex] : fixture.every) {
      try {
        found += regex.Search(page, resources.GetRegexContext(), utfCheck);
      } catch (const std::runtime_error&) {
      }
    }
  };
  run();  // warm
  for (auto _ : state) run();
  state.counters["found"] = static_cast<double>(found);
}

BENCHMARK(BM_Dfa)
    ->ArgsProduct({{1000, 10000, 100000, 400000}, {10, 100, 1024}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Reference)
    ->ArgsProduct({{1000, 10000, 100000, 400000}, {10, 100, 1024}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildDfa)->Arg(100000)->Arg(400000)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildReference)
    ->Arg(100000)
    ->Arg(400000)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Prefiltered)
    ->ArgsProduct({{100, 1000, 10000}, {10, 1024}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EveryPattern)
    ->ArgsProduct({{100, 1000, 10000}, {10, 1024}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  Words();  // the fixtures, outside every timed loop
  return mardel_bench::RunWithRatios(argc, argv,
                                     {{"BM_Dfa", "BM_Reference"},
                                      {"BM_BuildDfa", "BM_BuildReference"},
                                      {"BM_Prefiltered", "BM_EveryPattern"}});
}
