// String trie against std::unordered_set<std::string> on the same keys: 1,000,000 reversed
// domain names and 100,000 substrings. Times insertion and hit/miss lookups (Google
// Benchmark), then prints the heap bytes in use and the resident growth of each structure,
// each built alone in a forked child.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/data_providers/hat_trie/htrie_hash.h"

namespace {

using tsl::detail_htrie_hash::string_set;

std::string Syllables(std::mt19937& rng, int count) {
  static const char kConsonants[] = "bcdfghklmnprstvwz";
  static const char kVowels[] = "aeiouy";
  std::string out;
  for (int i = 0; i < count; ++i) {
    out.push_back(kConsonants[rng() % (sizeof kConsonants - 1)]);
    out.push_back(kVowels[rng() % (sizeof kVowels - 1)]);
    if (rng() % 3 == 0) out.push_back(kConsonants[rng() % (sizeof kConsonants - 1)]);
  }
  return out;
}

std::string DomainName(std::mt19937& rng) {
  static const char* kTlds[] = {"com", "com", "com", "com", "com", "net", "org", "ru", "de",
                                "co.uk", "info", "io", "br", "jp", "fr", "com.br", "pl", "it"};
  std::string name;
  const unsigned sub = rng() % 10;
  if (sub < 2) name = "www.";
  if (sub == 2) name = Syllables(rng, 1) + ".";
  name += Syllables(rng, 3 + static_cast<int>(rng() % 2));
  if (rng() % 6 == 0) name += std::to_string(rng() % 100);
  name += ".";
  name += kTlds[rng() % (sizeof kTlds / sizeof kTlds[0])];
  std::reverse(name.begin(), name.end());
  return name;
}

std::string Substring(std::mt19937& rng) {
  static const char* kPieces[] = {"login", "secure", "/signin", ".php?", "account", "verify",
                                  "paypa1", "-update", "bank", "&id=", "<form", "password"};
  std::string out;
  for (int n = 1 + static_cast<int>(rng() % 3); n > 0; --n) {
    if (rng() % 2) out += kPieces[rng() % (sizeof kPieces / sizeof kPieces[0])];
    out += Syllables(rng, 1 + static_cast<int>(rng() % 3));
    if (rng() % 3 == 0) out.push_back(' ');
  }
  return out;
}

struct Dataset {
  const char* name;
  float load_factor;  // the trie's, as the providers set it
  std::vector<std::string> keys;    // distinct, insertion order
  std::vector<std::string> hits;    // the keys, shuffled
  std::vector<std::string> misses;  // same shape, not stored
};

Dataset MakeDataset(const char* name, float load_factor, size_t count,
                    std::string (*make)(std::mt19937&)) {
  Dataset d{name, load_factor, {}, {}, {}};
  std::mt19937 rng(12345);
  std::unordered_set<std::string> seen;
  while (d.keys.size() < count) {
    std::string key = make(rng);
    if (seen.insert(key).second) d.keys.push_back(std::move(key));
  }
  while (d.misses.size() < count / 2) {
    std::string key = make(rng);
    if (!seen.count(key)) d.misses.push_back(std::move(key));
  }
  d.hits = d.keys;
  std::shuffle(d.hits.begin(), d.hits.end(), rng);
  return d;
}

struct StdSet {
  explicit StdSet(float) {}
  void Insert(const std::string& key) { set.insert(key); }
  bool Contains(const std::string& key) const { return set.find(key) != set.end(); }
  std::unordered_set<std::string> set;
};

struct Trie {
  explicit Trie(float load_factor) : trie(load_factor) {}
  void Insert(const std::string& key) { trie.insert(key); }
  bool Contains(const std::string& key) const { return trie.find(key) != trie.end(); }
  string_set trie;
};

template <class S>
std::unique_ptr<S> Build(const Dataset& d) {
  auto s = std::make_unique<S>(d.load_factor);
  for (const std::string& key : d.keys) s->Insert(key);
  return s;
}

template <class S>
void BM_Insert(benchmark::State& state, const Dataset* d) {
  for (auto _ : state) {
    auto s = Build<S>(*d);
    benchmark::DoNotOptimize(s.get());
    state.PauseTiming();
    s.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * d->keys.size()));
}

template <class S>
void BM_Find(benchmark::State& state, const Dataset* d, bool hits) {
  const auto s = Build<S>(*d);
  const std::vector<std::string>& probes = hits ? d->hits : d->misses;
  size_t found = 0;
  for (auto _ : state) {
    for (const std::string& key : probes) found += s->Contains(key);
    benchmark::DoNotOptimize(found);
  }
  if (found != (hits ? probes.size() * state.iterations() : 0)) state.SkipWithError("wrong answer");
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * probes.size()));
}

struct Footprint {
  long long heap_bytes;      // malloc'd bytes in use, chunk overhead included
  long long resident_bytes;  // growth of the resident set
};

long long ResidentBytes() {
  long pages = 0;
  long resident = 0;
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (f == nullptr) return 0;
  if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
  std::fclose(f);
  return resident * sysconf(_SC_PAGESIZE);
}

long long HeapInUse() {
  const struct mallinfo2 mi = mallinfo2();
  return static_cast<long long>(mi.uordblks + mi.hblkhd);
}

// Builds the structure in a child process so that every figure starts from the same heap.
template <class S>
Footprint Measure(const Dataset& d) {
  int fds[2];
  if (pipe(fds) != 0) return {0, 0};
  const pid_t pid = fork();
  if (pid == 0) {
    malloc_trim(0);  // free pages inherited from the parent would hide the growth
    const long long heap0 = HeapInUse();
    const long long rss0 = ResidentBytes();
    auto s = Build<S>(d);
    Footprint f{HeapInUse() - heap0, ResidentBytes() - rss0};
    if (write(fds[1], &f, sizeof f) != sizeof f) _exit(1);
    _exit(0);
  }
  close(fds[1]);
  Footprint f{0, 0};
  if (read(fds[0], &f, sizeof f) != sizeof f) f = {0, 0};
  close(fds[0]);
  waitpid(pid, nullptr, 0);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  static const Dataset kDomains32 =
      MakeDataset("domains_lf32", 32.0f, 1000000, &DomainName);
  static Dataset domains8 = kDomains32;
  domains8.name = "domains_lf8";
  domains8.load_factor = 8.0f;
  static const Dataset kSubstrings = MakeDataset("substrings_lf8", 8.0f, 100000, &Substring);
  const Dataset* sets[] = {&kDomains32, &domains8, &kSubstrings};

  for (const Dataset* d : sets) {
    const std::string n = d->name;
    benchmark::RegisterBenchmark(("insert/std/" + n).c_str(), BM_Insert<StdSet>, d);
    benchmark::RegisterBenchmark(("insert/trie/" + n).c_str(), BM_Insert<Trie>, d);
    benchmark::RegisterBenchmark(("hit/std/" + n).c_str(), BM_Find<StdSet>, d, true);
    benchmark::RegisterBenchmark(("hit/trie/" + n).c_str(), BM_Find<Trie>, d, true);
    benchmark::RegisterBenchmark(("miss/std/" + n).c_str(), BM_Find<StdSet>, d, false);
    benchmark::RegisterBenchmark(("miss/trie/" + n).c_str(), BM_Find<Trie>, d, false);
  }
  std::printf("%-16s %8s %14s %14s %7s %14s %14s %7s\n", "keys", "bytes/k", "std heap",
              "trie heap", "ratio", "std resident", "trie resident", "ratio");
  for (const Dataset* d : sets) {
    size_t key_bytes = 0;
    for (const std::string& k : d->keys) key_bytes += k.size();
    const Footprint a = Measure<StdSet>(*d);
    const Footprint b = Measure<Trie>(*d);
    std::printf("%-16s %8.1f %14lld %14lld %7.3f %14lld %14lld %7.3f\n", d->name,
                static_cast<double>(key_bytes) / d->keys.size(), a.heap_bytes, b.heap_bytes,
                static_cast<double>(b.heap_bytes) / a.heap_bytes, a.resident_bytes,
                b.resident_bytes, static_cast<double>(b.resident_bytes) / a.resident_bytes);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  return 0;
}
