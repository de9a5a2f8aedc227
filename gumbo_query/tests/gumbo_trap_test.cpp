/*
 * Checks which ParseFailure comes back from TrappedParse when gumbo hits an assertion or the
 * arena's memory or time budget runs out. An arena is given its base allocator, wrapped into
 * gumbo's options and armed before the parse, then emptied. Each parse here gets a fresh arena, so
 * no budget or block carries over. The death test calls the failure entry points with no parse
 * running, where the process dies instead.
 */
#include "gumbo_query/gumbo_trap.h"

#include <gtest/gtest.h>
#include <gumbo.h>

#include <chrono>
#include <string>

#include "gumbo_query/gumbo_arena.h"

// C linkage carries no parameter types, so the linker would not notice if this declaration drifted
// from the definition.
extern "C" void mardel_gumbo_assert_fail(const char* assertion, const char* file, unsigned int line,
                                         const char* function);

namespace GumboQuery {
namespace {

// Parses `html` through an arena armed with `budget`; the arena is emptied afterwards.
ParseFailure ParseWith(const std::string& html, const GumboArena::Budget& budget) {
  GumboArena arena;
  arena.SetBase(kGumboDefaultOptions);
  GumboOptions options = arena.Wrap(kGumboDefaultOptions);
  arena.Arm(budget);
  GumboOutput* output = nullptr;
  ParseFailure failure = TrappedParse(options, html.data(), html.size(), &output);
  // A stopped parse must leave the output null, and a finished one must set it.
  EXPECT_EQ(failure == ParseFailure::kNone, output != nullptr);
  // The tree is not destroyed through gumbo: FreeAll releases it, along with whatever a stopped
  // parse left behind.
  arena.FreeAll();
  EXPECT_EQ(arena.LiveBlocks(), 0u);
  return failure;
}

const GumboArena::Budget kAmple{size_t{1} << 30, std::chrono::hours(1)};

TEST(GumboTrapTest, AssertionsInsideGumboEndTheParse) {
  for (const char* html : {"<table><svg><td><title><select></table>",
                           "<table><th><svg><select><foreignObject><table></table><td>",
                           "<math><tbody><annotation-xml encoding=text/html><table><table>"
                           "<![CDATA[x]]>x",
                           "<table><td><svg><select><title><table><table>"}) {
    SCOPED_TRACE(html);
    EXPECT_EQ(ParseWith(html, kAmple), ParseFailure::kAssertion);
    EXPECT_EQ(ParseWith(std::string("<p>") + html + "</p>", kAmple), ParseFailure::kAssertion);
  }
  EXPECT_EQ(ParseWith("<table><td>fine</td></table>", kAmple), ParseFailure::kNone);
}

TEST(GumboTrapTest, TheArenaBudgetEndsTheParse) {
  std::string page;
  for (int i = 0; i < 3000; ++i) page += "<p class=c>text</p>";
  EXPECT_EQ(ParseWith(page, kAmple), ParseFailure::kNone);
  // The page is 3000 * 19 = 57,000 bytes, so this budget allows under two bytes per byte of page.
  EXPECT_EQ(ParseWith(page, {100000, std::chrono::hours(1)}), ParseFailure::kMemoryBudget);
  EXPECT_EQ(ParseWith(page, {size_t{1} << 30, std::chrono::seconds(0)}), ParseFailure::kTimeBudget);
  // The clock is read once every 1,024 allocations: a short page never sees it.
  EXPECT_EQ(ParseWith("<p>x</p>", {size_t{1} << 30, std::chrono::seconds(0)}), ParseFailure::kNone);

  GumboArena::Budget small = GumboArena::BudgetFor(1000);
  GumboArena::Budget large = GumboArena::BudgetFor(size_t{4} << 20);
  // 128 bytes per byte of page plus a fixed 16 MiB: 1000 * 128 = 128,000.
  EXPECT_EQ(small.bytes, 128000u + (16u << 20));
  EXPECT_EQ(large.time, std::chrono::seconds(5));
}

// A page of one-letter paragraphs is about the densest gumbo fills: some 70 bytes a byte, more
// than 64 (a budget of 64 a byte refused such a page of 3 MB), well within the budget's 128.
TEST(GumboTrapTest, TheMemoryBudgetCoversDenseMarkup) {
  std::string page = "<body>";
  while (page.size() < (size_t{1} << 20)) page += "<p>x";
  GumboArena arena;
  arena.SetBase(kGumboDefaultOptions);
  GumboOptions options = kGumboDefaultOptions;
  // With no parse errors recorded, the measured bytes are those of the parse itself. This is set
  // before Wrap, which takes the options as they stand.
  options.max_errors = 0;
  options = arena.Wrap(options);
  arena.Arm(kAmple);
  GumboOutput* output = nullptr;
  ASSERT_EQ(TrappedParse(options, page.data(), page.size(), &output), ParseFailure::kNone);
  const double per_byte = static_cast<double>(arena.LiveBytes()) / static_cast<double>(page.size());
  EXPECT_GT(per_byte, 64.0);
  const GumboArena::Budget budget = GumboArena::BudgetFor(page.size());
  // Without the fixed 16 MiB and 32 bytes per byte, 128 - 32 = 96 remain, so usage must lie
  // between 64 and 96.
  EXPECT_LT(arena.LiveBytes(), budget.bytes - (size_t{16} << 20) - page.size() * 32);
  arena.FreeAll();
}

TEST(GumboTrapDeathTest, OutsideAParseTheProcessStillAborts) {
  EXPECT_DEATH(mardel_gumbo_assert_fail("x == y", "parser.c", 12, "f"),
               "parser.c:12: f: Assertion `x == y' failed");
  EXPECT_DEATH(AbandonParse(ParseFailure::kOutOfMemory), "outside a trapped parse");
}

}  // namespace
}  // namespace GumboQuery
