// phishing::IRoulette: decides whether a sampled V2 rule runs on this page. One roulette serves
// every engine session of a session factory, so Spin may be called from several threads at once;
// every Spin that draws takes the next output of the one shared sequence.
#ifndef ENGINE_ROULETTE_H_
#define ENGINE_ROULETTE_H_

#include <cstdint>
#include <memory>

namespace phishing {

class IRoulette {
 public:
  // True when the roulette wins for `rate` (the share of pages a rule is tried on).
  virtual bool Spin(double rate) = 0;
  virtual ~IRoulette() = default;
};

// A 64-bit Mersenne Twister seeded once from the platform's random device: a rate in (0, 1)
// wins with that probability, 1.0 and above always (without drawing), 0 and below and NaN never.
std::shared_ptr<IRoulette> MakeRoulette();
// Wins for every rate (audit mode).
std::shared_ptr<IRoulette> MakeAlwaysWinRoulette();

namespace detail {
// A Roulette seeded with `seed` in place of the random device; for tests.
std::shared_ptr<IRoulette> MakeSeededRoulette(uint32_t seed);
}  // namespace detail

}  // namespace phishing

#endif  // ENGINE_ROULETTE_H_
