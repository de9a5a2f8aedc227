// phishing::IUtf32Normalizer: a character map over UTF-32 text ("lowercase" folds letter case,
// "unspoofing" replaces look-alike characters). phishing::IUtf32NormalizerBuilder collects the
// mappings of one map; the matcher settings keep one builder per map and fill it while the
// databases load. Afterwards a normaliser never changes, so any number of threads may normalise
// with one normaliser at once; AddMapping must not run meanwhile.
#ifndef ENGINE_UTF32_NORMALIZER_H_
#define ENGINE_UTF32_NORMALIZER_H_

#include <memory>
#include <string>

namespace phishing {

class IUtf32Normalizer {
 public:
  virtual ~IUtf32Normalizer() = default;

  // Rewrites `text` in place from left to right: at each position the longest mapped sequence
  // is replaced and the walk goes on after the replacement; other code points stay.
  virtual void Normalize(std::u32string& text) const = 0;
};

class IUtf32NormalizerBuilder {
 public:
  virtual ~IUtf32NormalizerBuilder() = default;

  // Maps the sequence `from` to `to`, replacing an earlier mapping of `from`; an empty `to`
  // deletes the sequence from texts, an empty `from` is ignored.
  virtual void AddMapping(const std::u32string& from, const std::u32string& to) = 0;
  // The builder's own normaliser, the same object on every call: it applies mappings added
  // later too.
  virtual std::shared_ptr<IUtf32Normalizer> Build() = 0;
};

// A new builder with no mappings.
std::shared_ptr<IUtf32NormalizerBuilder> CreateUtf32NormalizerBuilder();

}  // namespace phishing

#endif  // ENGINE_UTF32_NORMALIZER_H_
