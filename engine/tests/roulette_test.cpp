#include "engine/roulette.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace phishing {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(RouletteTest, TheFirstOutputOfSeed5489DecidesTheFirstSpin) {
  EXPECT_TRUE(detail::MakeSeededRoulette(5489)->Spin(0.79));  // u = 0.786820954867802
  EXPECT_FALSE(detail::MakeSeededRoulette(5489)->Spin(0.78));
}

TEST(RouletteTest, WhatDrawsAnOutput) {
  struct Case {
    std::vector<double> before;  // spins made first
    bool secondWinsAtHalf;       // then Spin(0.5), against the outputs 0.7868 and 0.2505
  };
  const Case cases[] = {
      {{}, false},                          // takes the first output
      {{1.0, 2.0}, false},                  // winning rates draw nothing
      {{0.0}, true},                        // 0 draws one output and loses
      {{-0.5}, true},      {{kNaN}, true},  // NaN draws once and loses
  };
  for (const Case& c : cases) {
    auto roulette = detail::MakeSeededRoulette(5489);
    for (double rate : c.before) EXPECT_EQ(roulette->Spin(rate), rate >= 1.0) << rate;
    EXPECT_EQ(roulette->Spin(0.5), c.secondWinsAtHalf);
  }
}

TEST(RouletteTest, AlwaysWinWinsForEveryRate) {
  auto roulette = MakeAlwaysWinRoulette();
  for (double rate : {0.0, -1.0, kNaN, 0.5, 2.0}) EXPECT_TRUE(roulette->Spin(rate));
}

TEST(RouletteTest, ASeededRouletteWinsAboutAsOftenAsItsRate) {
  auto roulette = MakeRoulette();
  int wins = 0;
  for (int i = 0; i < 100000; ++i) wins += roulette->Spin(0.25);
  EXPECT_NEAR(wins, 25000, 1000);
}

TEST(RouletteConcurrentTest, ThreadsShareOneSequence) {
  int single = 0;
  auto one = detail::MakeSeededRoulette(7);
  for (int i = 0; i < 80000; ++i) single += one->Spin(0.5);

  auto shared = detail::MakeSeededRoulette(7);
  std::atomic<int> wins{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 10000; ++i) wins += shared->Spin(0.5);
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wins.load(), single);
}

}  // namespace
}  // namespace phishing
