// phishing::IUtf32Normalizer: a character map over UTF-32 text ("lowercase" folds letter case,
// "unspoofing" replaces look-alike characters). The matcher settings build one per map while
// the databases load; afterwards it never changes, so any number of threads may normalise with
// one normaliser at once.
#ifndef ENGINE_UTF32_NORMALIZER_H_
#define ENGINE_UTF32_NORMALIZER_H_

#include <string>

namespace phishing {

class IUtf32Normalizer {
 public:
  virtual ~IUtf32Normalizer() = default;

  // Rewrites `text` in place from left to right: at each position the longest mapped sequence
  // is replaced and the walk goes on after the replacement; other code points stay.
  virtual void Normalize(std::u32string& text) const = 0;
};

}  // namespace phishing

#endif  // ENGINE_UTF32_NORMALIZER_H_
