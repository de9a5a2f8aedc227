// The approximate-string provider over page texts made of the HTML files under /usr/share/doc
// (10 KB and 1 MB), with 100 and 1,000 stored strings of 5 to 20 code points (max errors 1
// below 10 code points, else 2). A lookup is timed whole and split into its steps: conversion
// (UTF-8 to UTF-32 and lowercase), masking of the exact keys, and the search (unspoofing and
// the searchers in key order up to the first hit). The baseline computes the distance of every
// window of length P - K to P + K of the prepared 10 KB text. The heap that 1,000 entries and
// one 256-code-point entry take is printed first. A last case times a hostile pairing: one
// 256-code-point entry with 100 errors against text that is its reverse.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <list>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "bench/page_text.h"
#include "engine/data_providers/fuzzy_search/distance_calculator.h"
#include "engine/data_providers/fuzzy_search/fuzzy_searcher.h"
#include "engine/data_providers/fuzzy_strings_data_provider.h"
#include "utils/utf.h"

namespace {

using phishing::IDataProvider;
using phishing::data_providers::FuzzyStringsDataProvider;
using utils::fuzzysearch::FuzzySearcher;

// One code point to one code point, found through a hash map as the engine's normaliser does.
class TableNormalizer : public phishing::IUtf32Normalizer {
 public:
  explicit TableNormalizer(std::unordered_map<char32_t, char32_t> table)
      : m_table(std::move(table)) {}
  void Normalize(std::u32string& text) const override {
    for (char32_t& c : text) {
      const auto it = m_table.find(c);
      if (it != m_table.end()) c = it->second;
    }
  }

 private:
  std::unordered_map<char32_t, char32_t> m_table;
};

std::shared_ptr<TableNormalizer> Lowercase() {
  std::unordered_map<char32_t, char32_t> table;
  for (char32_t c = U'A'; c <= U'Z'; ++c) table[c] = c + 32;
  return std::make_shared<TableNormalizer>(std::move(table));
}

std::shared_ptr<TableNormalizer> Unspoofing() {
  return std::make_shared<TableNormalizer>(
      std::unordered_map<char32_t, char32_t>{{U'0', U'o'},
                                             {U'1', U'l'},
                                             {U'3', U'e'},
                                             {U'5', U's'},
                                             {U'\u0430', U'a'},
                                             {U'\u0435', U'e'}});
}

struct Stored {
  std::string value;
  int64_t maxErrors;
};

// Brand-like words of syllables, 5 to 20 letters, some capitalised.
std::vector<Stored> MakeStrings(size_t count) {
  static const char kConsonants[] = "bcdfghklmnprstvwz";
  static const char kVowels[] = "aeiouy";
  std::mt19937 random(static_cast<unsigned>(count));
  std::vector<Stored> made;
  while (made.size() < count) {
    const size_t length = 5 + random() % 16;
    std::string word;
    while (word.size() < length) {
      word.push_back(kConsonants[random() % (sizeof kConsonants - 1)]);
      word.push_back(kVowels[random() % (sizeof kVowels - 1)]);
    }
    word.resize(length);
    if (random() % 3 == 0) word[0] = static_cast<char>(word[0] - 32);
    made.push_back({word, length < 10 ? 1 : 2});
  }
  return made;
}

IDataProvider::Item MakeItem(const Stored& stored) {
  IDataProvider::Item item;
  item.value = stored.value;
  item.extraFields[phishing::ExtraFieldID::max_errors] = {std::to_string(stored.maxErrors)};
  return item;
}

// The provider and, beside it, the same steps spelled out so that each can be timed alone.
struct Fixture {
  explicit Fixture(const std::vector<Stored>& strings)
      : lowercase(Lowercase()), unspoofing(Unspoofing()), provider(lowercase, unspoofing) {
    for (const Stored& stored : strings) {
      provider.Add(MakeItem(stored));
      std::u32string key = utils::Utf8ToUtf32(stored.value);
      lowercase->Normalize(key);
      std::u32string pattern = key;
      unspoofing->Normalize(pattern);
      entries.push_back({key, pattern, stored.maxErrors});
    }
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.key < b.key; });
    for (const Entry& entry : entries) {
      searchers.push_back(std::make_unique<FuzzySearcher>(
          entry.pattern, utils::fuzzysearch::MakeDamerauLevenshteinDistanceCalculator()));
    }
  }

  std::u32string Convert(const std::string& text) const {
    std::u32string query = utils::Utf8ToUtf32(text);
    lowercase->Normalize(query);
    return query;
  }

  void Mask(std::u32string& query) const {
    for (const Entry& entry : entries) {
      for (size_t at = query.find(entry.key); at != std::u32string::npos;
           at = query.find(entry.key, at + entry.key.size())) {
        std::fill_n(query.begin() + at, entry.key.size(), char32_t{0xFFFFFFFF});
      }
    }
  }

  bool Search(std::u32string query) const {
    unspoofing->Normalize(query);
    for (size_t i = 0; i < entries.size(); ++i) {
      if (!searchers[i]->Search(query, entries[i].maxErrors).empty()) return true;
    }
    return false;
  }

  // Every window of length P - K to P + K from every start, up to the first entry that has one.
  bool BruteForce(std::u32string query) const {
    unspoofing->Normalize(query);
    const auto calculator = utils::fuzzysearch::MakeDamerauLevenshteinDistanceCalculator();
    const std::u32string_view text = query;
    for (const Entry& entry : entries) {
      const size_t p = entry.pattern.size();
      const size_t k = static_cast<size_t>(entry.maxErrors);
      for (size_t start = 0; start < text.size(); ++start) {
        for (size_t length = p - k; length <= p + k && start + length <= text.size(); ++length) {
          if (calculator->Distance(entry.pattern, text.substr(start, length)) <= k) return true;
        }
      }
    }
    return false;
  }

  struct Entry {
    std::u32string key;
    std::u32string pattern;
    int64_t maxErrors;
  };

  std::shared_ptr<TableNormalizer> lowercase;
  std::shared_ptr<TableNormalizer> unspoofing;
  FuzzyStringsDataProvider provider;
  std::vector<Entry> entries;  // in key order
  std::vector<std::unique_ptr<FuzzySearcher>> searchers;
};

struct Case {
  const Fixture* fixture;
  const std::string* text;
};

void BM_Find(benchmark::State& state, Case c) {
  bool found = false;
  for (auto _ : state) {
    std::list<IDataProvider::Item> out;
    found = c.fixture->provider.Find(*c.text, 0, out);
    benchmark::DoNotOptimize(out);
  }
  state.counters["found"] = found;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.text->size()));
}

void BM_Convert(benchmark::State& state, Case c) {
  for (auto _ : state) benchmark::DoNotOptimize(c.fixture->Convert(*c.text));
}

void BM_Mask(benchmark::State& state, Case c) {
  const std::u32string converted = c.fixture->Convert(*c.text);
  for (auto _ : state) {
    std::u32string query = converted;
    c.fixture->Mask(query);
    benchmark::DoNotOptimize(query);
  }
}

// A search step over the converted and masked text: the searchers, or the brute force.
void BM_Search(benchmark::State& state, Case c, bool (Fixture::*search)(std::u32string) const) {
  std::u32string query = c.fixture->Convert(*c.text);
  c.fixture->Mask(query);
  bool found = false;
  for (auto _ : state) found = (c.fixture->*search)(query);
  state.counters["found"] = found;
}

size_t HeapInUse() { return mallinfo2().uordblks; }

// The heap that a provider holding `strings` takes; the strings are made before measuring.
void PrintHeap(const char* what, const std::vector<Stored>& strings) {
  const size_t before = HeapInUse();
  {
    FuzzyStringsDataProvider provider(Lowercase(), Unspoofing());
    for (const Stored& stored : strings) provider.Add(MakeItem(stored));
    std::printf("heap of %s: %zu bytes\n", what, HeapInUse() - before);
  }
}

// 256 random letters.
std::string LetterValue() {
  std::mt19937 random(7);
  std::string value(FuzzyStringsDataProvider::kMaxLength, 'a');
  for (char& c : value) c = static_cast<char>('a' + random() % 26);
  return value;
}

// 256 distinct code points: every substring of the pattern is a trie path of its own.
std::string DistinctValue() {
  std::u32string pattern;
  for (char32_t c = 0; c < FuzzyStringsDataProvider::kMaxLength; ++c) pattern.push_back(0x4E00 + c);
  return utils::Utf32ToUtf8(pattern);
}

// `length` random letters of one seed.
std::u32string Letters(size_t length) {
  std::mt19937 random(11);
  std::u32string letters(length, U'a');
  for (char32_t& c : letters) c = U'a' + random() % 26;
  return letters;
}

// The pattern with each adjacent pair swapped, repeated up to `size` code points.
std::u32string SwappedPairs(const std::u32string& pattern, size_t size) {
  std::u32string unit = pattern;
  for (size_t i = 0; i + 1 < unit.size(); i += 2) std::swap(unit[i], unit[i + 1]);
  std::u32string text;
  while (text.size() < size) text += unit;
  text.resize(size);
  return text;
}

void BM_SwappedPairs(benchmark::State& state, size_t patternLength, uint64_t maxErrors) {
  const std::u32string pattern = Letters(patternLength);
  const FuzzySearcher searcher(pattern,
                               utils::fuzzysearch::MakeDamerauLevenshteinDistanceCalculator());
  const std::u32string text = SwappedPairs(pattern, static_cast<size_t>(state.range(0)));
  bool found = false;
  for (auto _ : state) found = !searcher.Search(text, maxErrors).empty();
  state.counters["found"] = found;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  static const std::string small = bench::PageText(10 * 1024);
  static const std::string large = bench::PageText(1024 * 1024);

  PrintHeap("1,000 entries", MakeStrings(1000));
  PrintHeap("one 256-code-point entry of letters", {{LetterValue(), 1}});
  PrintHeap("one 256-code-point entry of distinct code points", {{DistinctValue(), 1}});

  static const Fixture hundred(MakeStrings(100));
  static const Fixture thousand(MakeStrings(1000));
  for (const Fixture* fixture : {&hundred, &thousand}) {
    const std::string entries = std::to_string(fixture->entries.size());
    for (const std::string* text : {&small, &large}) {
      const std::string name = entries + "_entries/" + (text == &small ? "10KB" : "1MB");
      const Case c{fixture, text};
      benchmark::RegisterBenchmark(("find/" + name).c_str(), BM_Find, c);
      benchmark::RegisterBenchmark(("convert/" + name).c_str(), BM_Convert, c);
      benchmark::RegisterBenchmark(("mask/" + name).c_str(), BM_Mask, c);
      benchmark::RegisterBenchmark(("search/" + name).c_str(), BM_Search, c, &Fixture::Search);
      if (text == &small) {
        benchmark::RegisterBenchmark(("brute_force/" + name).c_str(), BM_Search, c,
                                     &Fixture::BruteForce)
            ->Iterations(1);
      }
    }
  }

  // One entry of 256 distinct code points with 100 errors, and 2 KB of its reverse: every
  // swapped pair is a run, and about a hundred windows per run reach the distance.
  static const Fixture hostile(std::vector<Stored>{{DistinctValue(), 100}});
  std::u32string reversed = utils::Utf8ToUtf32(DistinctValue());
  std::reverse(reversed.begin(), reversed.end());
  std::u32string page;
  while (page.size() < 2048) page += reversed;
  static const std::string hostileText = utils::Utf32ToUtf8(page);
  benchmark::RegisterBenchmark("find/hostile_256_errors_100/2KB", BM_Find,
                               Case{&hostile, &hostileText})
      ->Iterations(1);

  for (const auto& [patternLength, maxErrors, smallest] :
       {std::tuple<size_t, uint64_t, int64_t>{20, 2, 125000}, {40, 3, 125000}, {256, 1, 100000}}) {
    const std::string name =
        "swapped/P" + std::to_string(patternLength) + "_k" + std::to_string(maxErrors);
    auto* b = benchmark::RegisterBenchmark(name.c_str(), BM_SwappedPairs, patternLength, maxErrors);
    for (int64_t size = smallest; size <= 8 * smallest; size *= 2) b->Arg(size);
    b->Unit(benchmark::kMillisecond);
  }

  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
