// The database sets and pages the host-side page benchmarks check: sample set A, a generated
// realistic set, pages made by repeating the sample article, and the page URL. Built on first
// use and then only read; setup failures abort the process (they are not figures).
#ifndef BENCH_HOST_PAGE_CHECK_BENCH_SETS_H_
#define BENCH_HOST_PAGE_CHECK_BENCH_SETS_H_

#include <cstddef>
#include <string>

#include "tools/database_builder/database_builder.h"

namespace host_bench {

// Not among the trusted domains or URLs of either set, so every page gets the whole check.
inline constexpr char kPageUrl[] = "https://secure-login.example-payments.test/account/verify";

// Sample set A, from the built sample sets.
const database_builder::DatabaseSet& SampleSetA();

// 100,000 data items and 1,000 rules in a mix like a real database's: trusted domains and URLs;
// included, equal and pattern substrings of the page text; custom providers read by V2 rules over
// the HTML, the URL, the JavaScript text and the page titles; 1,000 hash records and 30 node
// templates. 600 V1 rules over the builtin matches (none fires on the URL alone) and 400 V2 rule
// trees. Most real pages are CLEAN under it; a few common phrases among the substrings make some
// pages PHISHING or SILENT.
const database_builder::DatabaseSet& RealisticSet();

// A page of at least `bytes` bytes: the sample article page's head, its body content repeated.
std::string RepeatedPage(size_t bytes);

// The text of a file; aborts when it cannot be read.
std::string ReadFileOrDie(const std::string& path);

}  // namespace host_bench

#endif  // BENCH_HOST_PAGE_CHECK_BENCH_SETS_H_
