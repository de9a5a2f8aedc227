// phishing::CheckMode: how a page check runs. StopOnWhitelisted (the verdict handed to the host)
// stops the matchers on a trusted page and runs only priority V2 rules there; Detailed (audit)
// evaluates V2 rules deoptimised and reports more of what they found.
#ifndef ENGINE_CHECK_MODE_H_
#define ENGINE_CHECK_MODE_H_

#include <cstdint>

namespace phishing {

enum CheckMode : uint32_t {
  Normal = 0,
  StopOnWhitelisted = 1,
  Detailed = 2,
};

}  // namespace phishing

#endif  // ENGINE_CHECK_MODE_H_
