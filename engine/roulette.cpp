/*
 * Decides at random whether a given rate wins, by scaling a 64-bit draw to a number from 0 up to
 * but not including 1 and comparing it with the rate.
 */
#include "engine/roulette.h"

#include <mutex>
#include <random>

namespace phishing {
namespace {

// 2^-64, and the largest double below 1.0.
constexpr double kTwoToMinus64 = 5.421010862427522e-20;
constexpr double kBelowOne = 0.9999999999999999;

class Roulette final : public IRoulette {
 public:
  explicit Roulette(uint32_t seed) : m_generator(seed) {}

  bool Spin(double rate) override {
    // Returns without drawing, so the generator does not advance.
    if (rate >= 1.0) return true;
    uint64_t x;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      x = m_generator();
    }
    double u = static_cast<double>(x) * kTwoToMinus64;
    // Draws close to 2^64 round up to it as a double, which would make u exactly 1.0.
    if (u >= 1.0) u = kBelowOne;
    // The strict comparison means that rate 0 loses even when u is 0.
    return rate > u;
  }

 private:
  std::mutex m_mutex;
  std::mt19937_64 m_generator;  // the published MT19937-64 and its seeding
};

class AlwaysWinRoulette final : public IRoulette {
 public:
  bool Spin(double) override { return true; }
};

uint32_t DrawSeed() {
  std::random_device device("default");
  return static_cast<uint32_t>(device());
}

}  // namespace

std::shared_ptr<IRoulette> MakeRoulette() { return std::make_shared<Roulette>(DrawSeed()); }

std::shared_ptr<IRoulette> MakeAlwaysWinRoulette() { return std::make_shared<AlwaysWinRoulette>(); }

namespace detail {
std::shared_ptr<IRoulette> MakeSeededRoulette(uint32_t seed) {
  return std::make_shared<Roulette>(seed);
}
}  // namespace detail

}  // namespace phishing
