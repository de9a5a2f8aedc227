// String trie against std::unordered_set<std::string> (the baseline) on the same keys:
// 1,000,000 reversed domain names (words under the ICANN suffixes of Debian's public suffix
// list, at the domain provider's load factor 32 and at 8) and 100,000 substrings, each with
// 500,000 or 50,000 absent names of the same shape. Times insertion and hit/miss lookups, after
// printing the heap bytes per key of each structure, each built alone in a forked child.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "bench/ratio_report.h"
#include "bench/syllables.h"
#include "engine/data_providers/hat_trie/htrie_hash.h"

namespace {

using tsl::detail_htrie_hash::string_set;

constexpr char kSuffixList[] = "/usr/share/publicsuffix/public_suffix_list.dat";

// The ICANN section's rules as suffixes ("*.ck" gives "ck"; exceptions are left out).
std::vector<std::string> LoadSuffixes() {
  std::vector<std::string> suffixes;
  std::ifstream file(kSuffixList);
  std::string line;
  while (std::getline(file, line)) {
    if (line.find("===BEGIN PRIVATE DOMAINS===") != std::string::npos) break;
    if (line.empty() || line[0] == '!' || line.compare(0, 2, "//") == 0) continue;
    if (line.compare(0, 2, "*.") == 0) line.erase(0, 2);
    suffixes.push_back(line);
  }
  return suffixes;
}

const std::vector<std::string>& Suffixes() {
  static const std::vector<std::string> suffixes = LoadSuffixes();
  return suffixes;
}

// Roughly the registrations' shares: most names under a few suffixes, the rest spread over
// the whole list.
const std::string& PickSuffix(std::mt19937& rng) {
  static const std::vector<std::string> kCommon = {
      "com", "com", "com",   "com", "com", "com",    "com", "com", "com", "net", "org",  "de",
      "ru",  "uk",  "co.uk", "nl",  "br",  "com.br", "fr",  "it",  "pl",  "jp",  "info", "io"};
  if (rng() % 3 != 0) return kCommon[rng() % kCommon.size()];
  return Suffixes()[rng() % Suffixes().size()];
}

std::string DomainName(std::mt19937& rng) {
  std::string name;
  const unsigned sub = rng() % 10;
  if (sub < 2) name = "www.";
  if (sub == 2) name = mardel_bench::Syllables(rng, 1) + ".";
  name += mardel_bench::Syllables(rng, 4 + static_cast<int>(rng() % 3));
  if (rng() % 6 == 0) name += std::to_string(rng() % 100);
  name += ".";
  name += PickSuffix(rng);
  std::reverse(name.begin(), name.end());
  return name;
}

std::string Substring(std::mt19937& rng) {
  static const char* kFragments[] = {"login",   "secure", "/signin", ".php?",
                                     "account", "verify", "paypa1",  "-update",
                                     "bank",    "&id=",   "<form",   "password"};
  std::string out;
  for (int n = 1 + static_cast<int>(rng() % 3); n > 0; --n) {
    if (rng() % 2) out += kFragments[rng() % (sizeof kFragments / sizeof kFragments[0])];
    out += mardel_bench::Syllables(rng, 1 + static_cast<int>(rng() % 3));
    if (rng() % 3 == 0) out.push_back(' ');
  }
  return out;
}

struct Dataset {
  const char* name;
  float load_factor;                // the trie's, as the providers set it
  std::vector<std::string> keys;    // distinct, insertion order
  std::vector<std::string> hits;    // the keys, shuffled
  std::vector<std::string> misses;  // same shape, not stored
  std::vector<std::string> pool;    // every generated text, kept so that no holes remain
};

// Distinct keys in generation order. Duplicates are found by sorting indices rather than with
// a node-based set, so that the heap holds no large free holes when the structures are measured.
Dataset MakeDataset(const char* name, float load_factor, size_t count,
                    std::string (*make)(std::mt19937&)) {
  Dataset d{name, load_factor, {}, {}, {}, {}};
  std::mt19937 rng(12345);
  std::vector<std::string>& candidates = d.pool;
  for (size_t i = 0; i < count * 2; ++i) candidates.push_back(make(rng));
  std::vector<size_t> order(candidates.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return candidates[a] < candidates[b]; });
  std::vector<char> first(candidates.size(), 0);
  for (size_t i = 0; i < order.size(); ++i) {
    first[order[i]] = i == 0 || candidates[order[i]] != candidates[order[i - 1]];
  }
  // The first `count` distinct candidates are stored; later ones whose text is never stored
  // are the misses.
  std::vector<char> stored(candidates.size(), 0);
  for (size_t i = 0; i < candidates.size() && d.keys.size() < count; ++i) {
    if (first[i]) {
      stored[i] = 1;
      d.keys.push_back(candidates[i]);
    }
  }
  std::vector<char> text_stored(candidates.size(), 0);
  for (size_t i = 0, group = 0; i < order.size(); ++i) {
    if (i == 0 || candidates[order[i]] != candidates[order[i - 1]]) group = order[i];
    text_stored[order[i]] = stored[group];
  }
  for (size_t i = 0; i < candidates.size() && d.misses.size() < count / 2; ++i) {
    if (first[i] && !text_stored[i]) d.misses.push_back(candidates[i]);
  }
  if (d.keys.size() < count || d.misses.size() < count / 2) std::abort();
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
  for (const std::string& key : probes) found += s->Contains(key);  // warm-up
  if (found != (hits ? probes.size() : 0)) state.SkipWithError("wrong answer");
  found = 0;
  for (auto _ : state) {
    for (const std::string& key : probes) found += s->Contains(key);
    benchmark::DoNotOptimize(found);
  }
  if (found != (hits ? probes.size() * state.iterations() : 0)) state.SkipWithError("wrong answer");
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * probes.size()));
}

struct Footprint {
  long long heap_bytes;    // malloc'd bytes in use, chunk overhead included
  long long system_bytes;  // growth of the memory the heap took from the system
};

long long HeapInUse() {
  const struct mallinfo2 mi = mallinfo2();
  return static_cast<long long>(mi.uordblks + mi.hblkhd);
}

// In use plus the free holes inside the heap: what the process holds for the heap.
long long HeapFromSystem() {
  const struct mallinfo2 mi = mallinfo2();
  return static_cast<long long>(mi.arena + mi.hblkhd);
}

// Builds the structure in a child process so that every figure starts from the same heap.
template <class S>
Footprint Measure(const Dataset& d) {
  int fds[2];
  if (pipe(fds) != 0) return {0, 0};
  const pid_t pid = fork();
  if (pid == 0) {
    malloc_trim(0);  // free space inherited from the parent would hide the growth
    const long long heap0 = HeapInUse();
    const long long system0 = HeapFromSystem();
    auto s = Build<S>(d);
    Footprint f{HeapInUse() - heap0, HeapFromSystem() - system0};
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
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);  // fixed: large blocks always go back to the system
  std::vector<const Dataset*> sets;
  if (Suffixes().empty()) {
    std::printf("htrie_bench: no %s (Debian package publicsuffix): domain-name cases skipped\n",
                kSuffixList);
  } else {
    static const Dataset kDomains32 = MakeDataset("domains_lf32", 32.0f, 1000000, &DomainName);
    static Dataset domains8 = kDomains32;
    domains8.name = "domains_lf8";
    domains8.load_factor = 8.0f;
    sets.push_back(&kDomains32);
    sets.push_back(&domains8);
  }
  static const Dataset kSubstrings = MakeDataset("substrings_lf8", 8.0f, 100000, &Substring);
  sets.push_back(&kSubstrings);

  for (const Dataset* d : sets) {
    const std::string n = d->name;
    benchmark::RegisterBenchmark(("insert/std/" + n).c_str(), BM_Insert<StdSet>, d);
    benchmark::RegisterBenchmark(("insert/trie/" + n).c_str(), BM_Insert<Trie>, d);
    benchmark::RegisterBenchmark(("hit/std/" + n).c_str(), BM_Find<StdSet>, d, true);
    benchmark::RegisterBenchmark(("hit/trie/" + n).c_str(), BM_Find<Trie>, d, true);
    benchmark::RegisterBenchmark(("miss/std/" + n).c_str(), BM_Find<StdSet>, d, false);
    benchmark::RegisterBenchmark(("miss/trie/" + n).c_str(), BM_Find<Trie>, d, false);
  }
  std::printf("%-16s %8s %8s %10s %10s %7s %14s %14s %7s\n", "keys", "count", "key len",
              "std B/key", "trie B/key", "ratio", "std system", "trie system", "ratio");
  for (const Dataset* d : sets) {
    size_t key_bytes = 0;
    for (const std::string& k : d->keys) key_bytes += k.size();
    const double count = static_cast<double>(d->keys.size());
    const Footprint a = Measure<StdSet>(*d);
    const Footprint b = Measure<Trie>(*d);
    std::printf("%-16s %8zu %8.1f %10.1f %10.1f %7.3f %14lld %14lld %7.3f\n", d->name,
                d->keys.size(), key_bytes / count, a.heap_bytes / count, b.heap_bytes / count,
                static_cast<double>(b.heap_bytes) / a.heap_bytes, a.system_bytes, b.system_bytes,
                static_cast<double>(b.system_bytes) / a.system_bytes);
  }
  std::fflush(stdout);
  return mardel_bench::RunWithRatios(
      argc, argv,
      {{"insert/trie", "insert/std"}, {"hit/trie", "hit/std"}, {"miss/trie", "miss/std"}});
}
