/*
 * Checks that JitStackPool lends a stack to one holder at a time, reuses stacks that come back and
 * keeps a bounded number of them. The first tests call Take and Give directly; the later ones go
 * through RegexContext, which borrows a stack when built and returns it when destroyed. DeepSearch
 * proves that a borrowed stack is really used by the match.
 */
#include "utils/regex/jit_stack_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "utils/regex/regex.h"
#include "utils/regex/regex_context.h"

namespace {

using utils::regex::pcre2::JitStackPool;
using utils::regex::pcre2::Regex;
using utils::regex::pcre2::RegexContext;

// A machine-code search that needs more than PCRE2's own 32 KiB stack: it succeeds only on the
// context's JIT stack.
bool DeepSearch(RegexContext& context) {
  // The subject has 2000 letters before the final "c". Each letter is one more turn of the
  // repeated group, and the backtracking state grows with the turns.
  std::string subject;
  for (int i = 0; i < 1000; ++i) subject += "ab";
  return Regex("(?:(a)|b)*c", true).Search(subject + "c", &context);
}

TEST(JitStackPoolTest, StacksInUseAreDistinctAndGivenOnesAreTakenAgain) {
  JitStackPool pool;
  pcre2_jit_stack_8* first = pool.Take();
  pcre2_jit_stack_8* second = pool.Take();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  pool.Give(first);
  EXPECT_EQ(pool.KeptCount(), 1u);
  pcre2_jit_stack_8* again = pool.Take();
  EXPECT_EQ(again, first);
  EXPECT_EQ(pool.KeptCount(), 0u);
  pcre2_jit_stack_8* fresh = pool.Take();  // a new stack: both others are in use
  EXPECT_NE(fresh, second);
  EXPECT_NE(fresh, again);
  // Giving null is allowed and adds nothing to the kept stacks.
  pool.Give(nullptr);
  EXPECT_EQ(pool.KeptCount(), 0u);
  pool.Give(second);
  pool.Give(again);
  pool.Give(fresh);
  EXPECT_EQ(pool.KeptCount(), 3u);
}

TEST(JitStackPoolTest, KeepsAtMostItsBound) {
  JitStackPool pool;
  std::vector<pcre2_jit_stack_8*> taken;
  // The stacks are all taken before the first is given back. Taking and giving in turn would reuse
  // one stack and never reach the bound.
  for (size_t i = 0; i < JitStackPool::kMaxKept + 3; ++i) taken.push_back(pool.Take());
  for (pcre2_jit_stack_8* stack : taken) pool.Give(stack);  // the extra ones are freed
  EXPECT_EQ(pool.KeptCount(), JitStackPool::kMaxKept);
}

TEST(JitStackPoolTest, AContextSearchesOnAStackAnotherContextGaveBack) {
  const auto pool = std::make_shared<JitStackPool>();
  {
    // The inner scope destroys this context, and with that its stack returns to the pool before
    // the count is read.
    RegexContext first(pool);
    EXPECT_TRUE(DeepSearch(first));
  }
  EXPECT_EQ(pool->KeptCount(), 1u);
  RegexContext second(pool);
  EXPECT_EQ(pool->KeptCount(), 0u);
  EXPECT_TRUE(DeepSearch(second));
  // The borrowed stack keeps the 1 MiB bound of a context's own stack.
  std::string tooDeep;
  // 40000 letters, twenty times as many as in DeepSearch, need more than the bound. The search
  // then throws instead of reporting that nothing matched.
  for (int i = 0; i < 20000; ++i) tooDeep += "ab";
  EXPECT_THROW(Regex("(?:(a)|b)*c", true).Search(tooDeep + "c", &second),
               utils::regex::pcre2::Exception);
  // The failed search leaves the context and its stack usable.
  EXPECT_TRUE(DeepSearch(second));
}

TEST(JitStackPoolTest, ConcurrentContextsNeverShareAStack) {
  const auto pool = std::make_shared<JitStackPool>();
  constexpr int kThreads = 8;
  constexpr int kRounds = 20;
  std::mutex mutex;
  std::vector<pcre2_jit_stack_8*> held;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      // Each round ends by returning the context's stack, so stacks pass between threads while
      // other threads are taking theirs.
      for (int round = 0; round < kRounds; ++round) {
        RegexContext context(pool);
        EXPECT_TRUE(DeepSearch(context));
      }
      // Both calls stay outside the lock so that threads can reach the pool together; the mutex
      // guards just `held`.
      pcre2_jit_stack_8* first = pool->Take();
      pcre2_jit_stack_8* second = pool->Take();
      const std::lock_guard<std::mutex> lock(mutex);
      held.push_back(first);
      held.push_back(second);
    });
  }
  for (std::thread& thread : threads) thread.join();
  // The 16 stacks were held together, so a stack lent twice would make the set smaller than the
  // vector.
  EXPECT_EQ(std::set<pcre2_jit_stack_8*>(held.begin(), held.end()).size(), held.size());
  for (pcre2_jit_stack_8* stack : held) pool->Give(stack);
  EXPECT_EQ(pool->KeptCount(), std::min(held.size(), JitStackPool::kMaxKept));
}

}  // namespace
