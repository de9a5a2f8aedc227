// String operators: the case-insensitive forms (a pattern compiled per evaluation and a regex
// search) side by side with the byte-wise forms over the same inputs.
//   titles: ICaseStreq / Streq of a 100-title list against 1,000 page texts (no pair matches)
//   words:  ICaseStrin / Strin of 20 words over one 1 MB text (the last word matches at its end)
//   near:   the relations of ICaseStrin / Strin (StringICaseInclude / StringInclude) of
//           "a" x 1000 + "c" + "a" x 1000 + "b" over "a" x N + "b", N from 1.25 to 10 million
//           (the left text nearly matches at every place; no match)
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bench/ratio_report.h"
#include "engine/data_providers/session_resources.h"
#include "engine/logical_ast/computer.h"
#include "engine/logical_ast/string_operators.h"
#include "engine/logical_ast/string_relations.h"

namespace {

using logical_ast::PagePtr;
using Texts = std::vector<std::string>;

std::string Word(std::mt19937& random, size_t length) {
  std::string word;
  for (size_t i = 0; i < length; ++i) word.push_back(static_cast<char>('a' + random() % 26));
  return word;
}

std::unique_ptr<logical_ast::Node> List(Texts texts) {
  return std::make_unique<logical_ast::PLRVectorStringValue2>(
      [texts = std::move(texts)](PagePtr, const phishing::ISessionResources*) {
        return std::optional<Texts>(texts);
      });
}

std::unique_ptr<logical_ast::Node> Text(std::string text) {
  return std::make_unique<logical_ast::PLRStringValue2>(
      [text = std::move(text)](PagePtr, const phishing::ISessionResources*) {
        return std::optional<std::string>(text);
      });
}

struct Inputs {
  Texts titles, pages, words;
  std::string big;
  Inputs() {
    std::mt19937 random(7);
    for (int i = 0; i < 100; ++i) titles.push_back("Sign in to " + Word(random, 8));
    for (int i = 0; i < 1000; ++i) pages.push_back("Welcome to " + Word(random, 12));
    for (int i = 0; i < 20; ++i) words.push_back(Word(random, 7));
    while (big.size() < (1u << 20)) big += Word(random, 9) + ' ';
    big += words.back();
  }
};

const Inputs& GetInputs() {
  static const Inputs inputs;
  return inputs;
}

template <typename Operator>
void Titles(benchmark::State& state) {
  const Inputs& in = GetInputs();
  Operator node(List(in.titles), List(in.pages));
  logical_ast::Computer context(std::make_shared<phishing::SessionResources>());
  for (auto _ : state) benchmark::DoNotOptimize(node.Evaluate(&context, nullptr, nullptr));
}

template <typename Operator>
void Words(benchmark::State& state) {
  const Inputs& in = GetInputs();
  Operator node(List(in.words), Text(in.big));
  logical_ast::Computer context(std::make_shared<phishing::SessionResources>());
  for (auto _ : state) benchmark::DoNotOptimize(node.Evaluate(&context, nullptr, nullptr));
}

// The relations themselves (an operator's evaluation copies its operands' texts first), on the
// texts of Near/N, built once per size.
const std::string& NearWhere(size_t size) {
  static std::map<size_t, std::string> texts;
  std::string& text = texts[size];
  if (text.empty()) text = std::string(size, 'a') + "b";
  return text;
}

void NearICase(benchmark::State& state) {
  const std::string what = std::string(1000, 'a') + "c" + std::string(1000, 'a') + "b";
  const std::string& where = NearWhere(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    logical_ast::ICasePatternCache cache(nullptr);
    benchmark::DoNotOptimize(cache.StringICaseInclude(what, where));
  }
}

void NearBytes(benchmark::State& state) {
  const std::string what = std::string(1000, 'a') + "c" + std::string(1000, 'a') + "b";
  const std::string& where = NearWhere(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(logical_ast::StringInclude(what, where));
}

// A left text of 64 KiB that nearly matches everywhere: the search stays linear in both texts.
void NearBytesLong(benchmark::State& state) {
  const std::string what = std::string(65535, 'a') + "b";
  const std::string& where = NearWhere(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(logical_ast::StringInclude(what, where));
}

BENCHMARK_TEMPLATE(Titles, logical_ast::OperatorStreq)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(Titles, logical_ast::OperatorICaseStreq)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(Words, logical_ast::OperatorStrin)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(Words, logical_ast::OperatorICaseStrin)->Unit(benchmark::kMicrosecond);
BENCHMARK(NearBytes)->Arg(1250000)->Arg(2500000)->Arg(5000000)->Arg(10000000)->Unit(
    benchmark::kMillisecond);
BENCHMARK(NearBytesLong)
    ->Arg(1250000)
    ->Arg(2500000)
    ->Arg(5000000)
    ->Arg(10000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(NearICase)->Arg(1250000)->Arg(2500000)->Arg(5000000)->Arg(10000000)->Unit(
    benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return mardel_bench::RunWithRatios(
      argc, argv,
      {{"Titles<logical_ast::OperatorICaseStreq>", "Titles<logical_ast::OperatorStreq>"},
       {"Words<logical_ast::OperatorICaseStrin>", "Words<logical_ast::OperatorStrin>"},
       {"NearICase", "NearBytes"}});
}
