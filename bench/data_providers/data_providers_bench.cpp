// The domain and exact-string providers against std::unordered_set<std::string> over the same
// values: 1,000,000 host names looked up as registrable domains, and 100,000 substrings; hits
// and misses, after printing the heap each structure holds (built alone in a forked child). A
// std::unordered_map of whole items answers alike, to show what building the answer costs.
// Then the directory's GetProvider, hit and miss, against a bare lookup in its map.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <list>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "bench/syllables.h"
#include "engine/data_providers/data_provider_map.h"
#include "engine/data_providers/data_providers.h"
#include "engine/data_providers/domains.h"
#include "engine/data_providers/strings.h"

namespace {

using phishing::IDataProvider;
using Item = IDataProvider::Item;

// A registrable domain: one label below a public suffix.
std::string DomainName(std::mt19937& rng) {
  // Repeated entries are weights: four of the fourteen are "com", so about two names in seven end
  // in it. Two-label suffixes such as "co.uk" put the registrable part one level deeper.
  static const char* kSuffixes[] = {"com", "com",   "com",  "com", "net", "org", "ru",
                                    "de",  "co.uk", "info", "io",  "br",  "jp",  "com.br"};
  std::string name = mardel_bench::Syllables(rng, 3 + static_cast<int>(rng() % 2));
  if (rng() % 6 == 0) name += std::to_string(rng() % 100);
  return name + "." + kSuffixes[rng() % (sizeof kSuffixes / sizeof kSuffixes[0])];
}

// Joins one to three pieces, each made of one to three syllables with a fragment before it about
// half the time, so many values share the same beginnings and inner parts.
std::string Substring(std::mt19937& rng) {
  static const char* kFragments[] = {"login",   "secure", "/signin", ".php?",
                                     "account", "verify", "paypa1",  "-update",
                                     "bank",    "&id=",   "<form",   "password"};
  std::string out;
  for (int n = 1 + static_cast<int>(rng() % 3); n > 0; --n) {
    if (rng() % 2) out += kFragments[rng() % (sizeof kFragments / sizeof kFragments[0])];
    out += mardel_bench::Syllables(rng, 1 + static_cast<int>(rng() % 3));
  }
  return out;
}

struct Dataset {
  const char* name;
  std::vector<std::string> values;  // distinct, stored
  std::vector<std::string> hits;    // the values, shuffled
  std::vector<std::string> misses;  // generated alike, not stored
};

// The fixed seed gives the same data in every run. The generator must be able to yield one and a
// half times `count` distinct strings, 1,500,000 for the domains, or the loops would not end.
Dataset MakeDataset(const char* name, size_t count, std::string (*make)(std::mt19937&)) {
  Dataset d{name, {}, {}, {}};
  std::mt19937 rng(12345);
  std::unordered_set<std::string> seen;
  while (d.values.size() < count) {
    std::string value = make(rng);
    // The set takes a copy, so the value can still be moved afterwards; a duplicate is dropped and
    // another one drawn.
    if (seen.insert(value).second) d.values.push_back(std::move(value));
  }
  while (d.misses.size() < count / 2) {
    std::string value = make(rng);
    // The same set also holds the stored values, which is what guarantees that a miss is really
    // absent.
    if (seen.insert(value).second) d.misses.push_back(std::move(value));
  }
  // Shuffled so that probes don't follow insertion order, in which neighbouring nodes tend to lie
  // close together in memory and would flatter the node-based containers.
  d.hits = d.values;
  std::shuffle(d.hits.begin(), d.hits.end(), rng);
  return d;
}

// Every hundredth item carries an organisation, as the public suffixes do.
Item MakeItem(const std::string& value, size_t i) {
  Item item;
  item.value = value;
  if (i % 100 == 0) item.extraFields[phishing::ExtraFieldID::organizations] = {"PSL"};
  return item;
}

// Keeps the text alone and answers only yes or no: extra fields are dropped and the output list
// stays untouched. This makes it the floor for both memory and time.
struct StdSet {
  void Add(const Item& item) { set.insert(item.value); }
  bool Find(const std::string& text, std::list<Item>&) const { return set.count(text) != 0; }
  std::unordered_set<std::string> set;
};

// The same answers from a node-per-value map: what the tries save in memory and cost in time.
struct StdMap {
  // The text is held twice, as the key and inside the item, which counts towards this structure's
  // heap.
  void Add(const Item& item) { map.emplace(item.value, item); }
  bool Find(const std::string& text, std::list<Item>& out) const {
    const auto found = map.find(text);
    if (found == map.end()) return false;
    // Copies the whole item, extra fields included; this is the cost of building an answer that
    // StdSet doesn't pay.
    out.push_back(found->second);
    return true;
  }
  std::unordered_map<std::string, Item> map;
};

// Gives a provider the same Add and Find as the two standard containers, so Build, BM_Find and
// Measure can take any of the three.
template <class Provider>
struct ProviderSubject {
  void Add(const Item& item) { provider.Add(item); }
  bool Find(const std::string& text, std::list<Item>& out) const {
    return provider.Find(text, 0, out);
  }
  Provider provider;
};

// The position is passed on to MakeItem, so items 0, 100, 200 and so on carry an organisation:
// 10,000 of the 1,000,000 domains.
template <class S>
std::unique_ptr<S> Build(const Dataset& d) {
  auto s = std::make_unique<S>();
  for (size_t i = 0; i < d.values.size(); ++i) s->Add(MakeItem(d.values[i], i));
  return s;
}

// One iteration is a pass over all probes, hence the item count of iterations times probes.
// Building happens before the timed loop, but again on each call, and the library may call this
// several times to settle the iteration count.
template <class S>
void BM_Find(benchmark::State& state, const Dataset* d, bool hits) {
  const auto s = Build<S>(*d);
  const std::vector<std::string>& probes = hits ? d->hits : d->misses;
  size_t found = 0;
  std::list<Item> out;
  for (auto _ : state) {
    for (const std::string& text : probes) {
      found += s->Find(text, out);
      // Clearing is inside the timed loop, so freeing the answer is part of the measured lookup.
      out.clear();
    }
    benchmark::DoNotOptimize(found);
  }
  // Every hit probe must be found in every iteration and no miss probe ever: 3 iterations over
  // 1,000,000 hits must give 3,000,000.
  if (found != (hits ? probes.size() * state.iterations() : 0)) state.SkipWithError("wrong answer");
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * probes.size()));
}

// Large blocks, such as the bucket array of a big hash table, are mapped separately and appear
// only in hblkhd, so both figures are needed.
long long HeapInUse() {
  const struct mallinfo2 mi = mallinfo2();
  return static_cast<long long>(mi.uordblks + mi.hblkhd);
}

// Heap bytes a structure holds, built in a child process so that each starts from one heap.
template <class S>
long long Measure(const Dataset& d) {
  int fds[2];
  if (pipe(fds) != 0) return 0;
  const pid_t pid = fork();
  if (pid == 0) {
    malloc_trim(0);
    const long long before = HeapInUse();
    auto s = Build<S>(d);
    // The structure is still alive here, while the temporary items it was filled from are already
    // freed and don't count.
    const long long bytes = HeapInUse() - before;
    if (write(fds[1], &bytes, sizeof bytes) != sizeof bytes) _exit(1);
    // _exit skips the flush of stdio buffers; a normal exit could print the table text inherited
    // from the parent a second time.
    _exit(0);
  }
  // The parent must drop its own write end first: if the child ends without writing, read then
  // returns end of file instead of blocking, and the result is 0.
  close(fds[1]);
  long long bytes = 0;
  if (read(fds[0], &bytes, sizeof bytes) != sizeof bytes) bytes = 0;
  close(fds[0]);
  waitpid(pid, nullptr, 0);
  return bytes;
}

// A directory as a loaded database fills it: a few dozen providers.
struct Directory {
  // Six names times five checks plus twenty features make 50 providers. All are empty Strings,
  // whatever their check says, because only the keys matter to these lookups. The map is declared
  // before the directory, which is constructed from it.
  Directory() : map(std::make_shared<phishing::DataProviderMap>()), directory(map) {
    const char* names[] = {"trusted_domains", "skip_trusted_domains",   "substrings",
                           "html_hashes",     "html_hashes_normalized", "trusted_urls"};
    const char* checks[] = {"equal", "domainL2", "include", "regex-default", "count"};
    for (const char* name : names) {
      for (const char* check : checks) {
        phishing::EmplaceDataProvider<phishing::data_providers::Strings>(*map, {name, check});
      }
    }
    for (int i = 0; i < 20; ++i) {
      phishing::EmplaceDataProvider<phishing::data_providers::Strings>(
          *map, {"feature_" + std::to_string(i), "count"});
    }
  }
  std::shared_ptr<phishing::DataProviderMap> map;
  phishing::DataProvidersImpl directory;
};

const std::string kHitName = "skip_trusted_domains";
// Matches no key: the directory holds feature_0 to feature_19 only, and those under "count".
const std::string kMissName = "feature_unknown";
const std::string kCheck = "domainL2";

void BM_GetProvider(benchmark::State& state, bool hit) {
  const Directory d;
  const std::string& name = hit ? kHitName : kMissName;
  for (auto _ : state) benchmark::DoNotOptimize(d.directory.GetProvider(name, kCheck));
}

// The key is built once outside the loop, leaving the find and, on a hit, the copy of the
// shared_ptr with its reference count.
void BM_BareMapLookup(benchmark::State& state, bool hit) {
  const Directory d;
  const phishing::DataProviderKey key{hit ? kHitName : kMissName, kCheck};
  for (auto _ : state) {
    const auto found = d.map->find(key);
    std::shared_ptr<IDataProvider> provider;
    if (found != d.map->end()) provider = found->second;
    benchmark::DoNotOptimize(provider);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Setting the threshold explicitly also stops glibc from raising it as mapped blocks are freed,
  // so large blocks are treated alike in each child. It has to precede the first large
  // allocations.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  static const Dataset kDomains = MakeDataset("domains", 1000000, &DomainName);
  static const Dataset kSubstrings = MakeDataset("substrings", 100000, &Substring);
  using Domains = ProviderSubject<phishing::data_providers::Domains>;
  using Strings = ProviderSubject<phishing::data_providers::Strings>;

  // Registration only stores the function with its arguments; the datasets are reached by pointer
  // when the benchmarks run further down, so they must still exist then.
  for (bool hits : {true, false}) {
    const std::string kind = hits ? "hit/" : "miss/";
    benchmark::RegisterBenchmark((kind + "std/domains").c_str(), BM_Find<StdSet>, &kDomains, hits);
    benchmark::RegisterBenchmark((kind + "std_items/domains").c_str(), BM_Find<StdMap>, &kDomains,
                                 hits);
    benchmark::RegisterBenchmark((kind + "Domains/domains").c_str(), BM_Find<Domains>, &kDomains,
                                 hits);
    benchmark::RegisterBenchmark((kind + "std/substrings").c_str(), BM_Find<StdSet>, &kSubstrings,
                                 hits);
    benchmark::RegisterBenchmark((kind + "std_items/substrings").c_str(), BM_Find<StdMap>,
                                 &kSubstrings, hits);
    benchmark::RegisterBenchmark((kind + "Strings/substrings").c_str(), BM_Find<Strings>,
                                 &kSubstrings, hits);
    benchmark::RegisterBenchmark((kind + "bare_map").c_str(), BM_BareMapLookup, hits);
    benchmark::RegisterBenchmark((kind + "GetProvider").c_str(), BM_GetProvider, hits);
  }

  // The table comes before any benchmark runs, so each forked child inherits little more than the
  // datasets.
  std::printf("%-12s %14s %14s %14s %7s\n", "values", "std heap", "std_items heap", "provider heap",
              "ratio");
  // The ratio is provider heap over plain set heap: 30 MB against 60 MB would print 0.500, and
  // below 1 the provider is the smaller one.
  const auto report = [](const char* name, long long set, long long items, long long provider) {
    std::printf("%-12s %14lld %14lld %14lld %7.3f\n", name, set, items, provider,
                static_cast<double>(provider) / set);
  };
  report("domains", Measure<StdSet>(kDomains), Measure<StdMap>(kDomains),
         Measure<Domains>(kDomains));
  report("substrings", Measure<StdSet>(kSubstrings), Measure<StdMap>(kSubstrings),
         Measure<Strings>(kSubstrings));

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
