// Database-like patterns over one page text: the wrapper with one session context against the
// same patterns compiled and matched the literal way (match-time anchoring, no invalid-UTF mode),
// and the allocations a search makes with and without a context.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/ratio_report.h"
#include "utils/regex/regex.h"

// Times many pattern searches over one generated page and counts the allocations made meanwhile.
// The allocation functions below replace the process's own, add one to a counter and forward to
// these glibc entry points, since calling malloc there would recurse. Patterns and page come from
// fixed seeds, so the wrapper and the direct PCRE2 benchmark see identical input, and their
// argument selects the same subset. Each counting benchmark reads the counter before and after its
// searches and reports the difference.
extern "C" void* __libc_malloc(size_t size);
extern "C" void* __libc_calloc(size_t count, size_t size);
extern "C" void* __libc_realloc(void* block, size_t size);

namespace {
// Counts calls, not live blocks: nothing lowers it on a free. Relaxed order is enough because no
// other data depends on it.
std::atomic<long> g_allocations{0};
}  // namespace

// Counts every allocation of the process, PCRE2's included.
extern "C" void* malloc(size_t size) noexcept {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(size);
}
extern "C" void* calloc(size_t count, size_t size) noexcept {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(count, size);
}
// Counts as one allocation even when the block is resized in place.
extern "C" void* realloc(void* block, size_t size) noexcept {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(block, size);
}

namespace {

namespace rx = utils::regex::pcre2;

constexpr int kPatterns = 1000;
constexpr size_t kPageSize = 1 << 20;

std::vector<std::string> Words() {
  return {"paypal", "login", "verify", "account", "secure",  "bank",    "update",  "signin",
          "wallet", "apple", "office", "outlook", "support", "billing", "confirm", "password"};
}

struct Patterns {
  std::vector<std::string> patterns;
  std::vector<std::string> samples;  // texts that some of the patterns find
};

// Half the patterns search anywhere ("(?i).*...*" forms), half stay anchored.
Patterns MakePatterns() {
  const std::vector<std::string> words = Words();
  // The seed must stay fixed: MakePage and the benchmarks each call this function anew, and the
  // samples in the page fit the patterns only if every call draws the same words.
  std::mt19937 random(11);
  Patterns made;
  for (int i = 0; i < kPatterns; ++i) {
    const std::string& a = words[random() % words.size()];
    const std::string& b = words[random() % words.size()];
    const std::string tag = std::to_string(i);
    std::string sample;
    // The sample is a text its pattern finds. With the words login and bank, i = 42 falls in case
    // 2: the pattern ends in login\d{2,4}\.bank42\.php and the sample is login123.bank42.php,
    // whose three digits fit the range.
    switch (i % 4) {
      case 0:
        made.patterns.push_back("(?i).*" + a + "[-_.]?" + b + tag + ".*");
        sample = a + "-" + b + tag;
        break;
      case 1:
        made.patterns.push_back(".*<form[^>]{0,200}action=\"[^\"]*" + a + tag + "[^\"]*\".*");
        sample = "<form method=\"post\" action=\"/" + a + tag + ".php\"></form>";
        break;
      case 2:
        made.patterns.push_back("(?i).*" + a + "\\d{2,4}\\." + b + tag + "\\.php");
        sample = a + "123." + b + tag + ".php";
        break;
      default:
        made.patterns.push_back("(?i)<!doctype html>\\s*<html[^>]*>.{0,4096}" + a + tag +
                                "</title>");
        sample = a + tag + "</title>";
        break;
    }
    // Takes i = 0 to 3, 40 to 43 and so on: 100 samples from 1,000 patterns, one of each form in
    // turn, so a sample's index modulo 4 is its form. MakePage relies on this order.
    if (i % 40 < 4) made.samples.push_back(sample);
  }
  return made;
}

std::string MakePage() {
  const std::vector<std::string> words = Words();
  const std::vector<std::string> samples = MakePatterns().samples;
  std::mt19937 random(5);
  std::string page = "<!DOCTYPE html>\n<html lang=\"en\"><head><title>";
  // Indexes 3, 7, 11 and so on are the title samples. Their patterns allow at most 4,096
  // characters after the html tag, so all 25 go here; at under 20 bytes each they fit easily.
  for (size_t i = 3; i < samples.size(); i += 4) page += samples[i];
  page += "</head><body>\n";
  size_t planted = 0;
  while (page.size() < kPageSize) {
    if (random() % 64 == 0 && planted < samples.size()) {
      page += samples[planted] + "\n";
      // Skips the title samples, already placed in the head: the index runs 0, 1, 2, 4, 5, 6, 8
      // and reaches 100 after 98, which ends the planting.
      planted += planted % 4 == 2 ? 2 : 1;
    }
    switch (random() % 8) {
      case 0:
        page += "<div class=\"c" + std::to_string(random() % 100) + "\">";
        break;
      case 1:
        page += "</div>\n";
        break;
      case 2:
        // Two-byte characters keep the page from being plain ASCII. A hex escape swallows any hex
        // digits after it, so the letter that follows must not be one.
        page += "<a href=\"/p/" + words[random() % words.size()] + "\">\xc3\xa9t\xc3\xa9</a> ";
        break;
      default:
        page += words[random() % words.size()] + " ";
        break;
    }
  }
  page += "<form method=\"post\" action=\"https://x.example/login42.php\"></form></body></html>";
  return page;
}

const std::string& Page() {
  static const std::string page = MakePage();
  return page;
}

// 0 every pattern, 1 the anchored half, 2 the unanchored half.
bool InSet(bool anchored, int set) { return set == 0 || (set == 1) == anchored; }

void BM_Wrapper(benchmark::State& state) {
  const int set = static_cast<int>(state.range(0));
  std::vector<rx::Regex> regexes;
  // Binding to a member of the temporary keeps the whole temporary alive for the loop.
  for (const std::string& pattern : MakePatterns().patterns) {
    // The reduced form is used only to choose the subset, by the same test as in
    // BM_LiteralBaseline; the compile call gets the full pattern.
    if (InSet(rx::ReduceRulePattern(pattern).anchored, set)) {
      regexes.push_back(rx::CompileRulePattern(pattern, true));
    }
  }
  const std::string& page = Page();
  rx::RegexContext session;
  long matches = 0;
  long searches = 0;
  long allocations = 0;
  for (auto _ : state) {
    // Reset for each pass, as in the baseline, so both sides start a pass with the check on.
    bool utfCheck = true;
    const long before = g_allocations.load();
    for (const rx::Regex& regex : regexes) matches += regex.Search(page, &session, utfCheck);
    allocations += g_allocations.load() - before;
    searches += static_cast<long>(regexes.size());
  }
  state.counters["patterns"] = static_cast<double>(regexes.size());
  state.counters["matches/pass"] = static_cast<double>(matches) / state.iterations();
  // Averaged over single searches, while matches are per pass: set 0 makes 1,000 searches in each
  // iteration.
  state.counters["allocs/search"] = static_cast<double>(allocations) / searches;
}
BENCHMARK(BM_Wrapper)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Has no destructor; the code is released by the loop that ends BM_LiteralBaseline.
struct LiteralRegex {
  pcre2_code_8* code;
  bool anchored;
};

// The literal way: compile options 0x80420, anchoring passed to every match.
void BM_LiteralBaseline(benchmark::State& state) {
  const int set = static_cast<int>(state.range(0));
  std::vector<LiteralRegex> regexes;
  for (const std::string& pattern : MakePatterns().patterns) {
    const rx::RulePattern form = rx::ReduceRulePattern(pattern);
    if (!InSet(form.anchored, set)) continue;
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code_8* code =
        pcre2_compile_8(reinterpret_cast<PCRE2_SPTR8>(form.pattern.data()), form.pattern.size(),
                        PCRE2_UTF | PCRE2_MULTILINE | PCRE2_DOTALL, &error, &offset, nullptr);
    // Without JIT code the match would fall back to the interpreter and the baseline would measure
    // something else, so the run stops with an error.
    if (code == nullptr || pcre2_jit_compile_8(code, PCRE2_JIT_COMPLETE) != 0) {
      state.SkipWithError("compile failed");
      return;
    }
    regexes.push_back({code, form.anchored});
  }
  const std::string& page = Page();
  rx::RegexContext session;
  long matches = 0;
  for (auto _ : state) {
    bool utfCheck = true;
    for (const LiteralRegex& regex : regexes) {
      // PCRE2's JIT does not support anchoring given at match time, so anchored patterns run in
      // the interpreter here although they were JIT-compiled.
      const uint32_t options =
          (regex.anchored ? PCRE2_ANCHORED : 0) | (utfCheck ? 0 : PCRE2_NO_UTF_CHECK);
      const int result =
          pcre2_match_8(regex.code, reinterpret_cast<PCRE2_SPTR8>(page.data()), page.size(), 0,
                        options, session.GetMatchData(), session.GetMatchContext());
      // Results from -3 to -23 are PCRE2's UTF-8 errors. Any other result shows the page has
      // passed the check: a first search returning -1 turns it off, and the rest of the pass does
      // not scan the megabyte again.
      utfCheck = result <= -3 && result >= -23;
      if (result < -1) {
        state.SkipWithError("match failed");
        return;
      }
      // -1 is an ordinary miss. 0 is a match too: it only means the match data had too few slots
      // for all groups.
      matches += result >= 0;
    }
  }
  state.counters["patterns"] = static_cast<double>(regexes.size());
  state.counters["matches/pass"] = static_cast<double>(matches) / state.iterations();
  for (LiteralRegex& regex : regexes) pcre2_code_free_8(regex.code);
}
BENCHMARK(BM_LiteralBaseline)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// A search without a context pays for its own resources.
void BM_SearchWithoutContext(benchmark::State& state) {
  const rx::Regex regex = rx::CompileRulePattern("(?i).*signin.*", true);
  const std::string subject = "https://example.com/account/SignIn?next=/";
  long allocations = 0;
  long searches = 0;
  for (auto _ : state) {
    const long before = g_allocations.load();
    benchmark::DoNotOptimize(regex.Search(subject));
    allocations += g_allocations.load() - before;
    ++searches;
  }
  state.counters["allocs/search"] = static_cast<double>(allocations) / searches;
}
BENCHMARK(BM_SearchWithoutContext);

void BM_SearchWithContext(benchmark::State& state) {
  const rx::Regex regex = rx::CompileRulePattern("(?i).*signin.*", true);
  const std::string subject = "https://example.com/account/SignIn?next=/";
  // Created before the counting starts and kept across iterations, so whatever it allocates on
  // first use is spread over all searches.
  rx::RegexContext session;
  long allocations = 0;
  long searches = 0;
  for (auto _ : state) {
    const long before = g_allocations.load();
    benchmark::DoNotOptimize(regex.Search(subject, &session));
    allocations += g_allocations.load() - before;
    ++searches;
  }
  state.counters["allocs/search"] = static_cast<double>(allocations) / searches;
}
BENCHMARK(BM_SearchWithContext);

}  // namespace

int main(int argc, char** argv) {
  // Parameters are matched as well, "BM_Wrapper/1" with "BM_LiteralBaseline/1", so both need the
  // same argument list; an argument without a partner gets no ratio.
  return mardel_bench::RunWithRatios(
      argc, argv,
      {{"BM_Wrapper", "BM_LiteralBaseline"}, {"BM_SearchWithContext", "BM_SearchWithoutContext"}});
}
