// RecordingTracer: an ml::ITracer2 for tests that keeps the level and text of every call, in
// call order; levels above its maximum (by default none) answer off. Thread-safe.
#ifndef TESTING_WEB_ANALYSIS_RECORDING_TRACER_H_
#define TESTING_WEB_ANALYSIS_RECORDING_TRACER_H_

#include <climits>
#include <mutex>
#include <string>
#include <vector>

#include "engine/ml_tracer.h"

namespace web_testing {

struct TracedLine {
  int level;
  std::string text;

  bool operator==(const TracedLine& other) const {
    return level == other.level && text == other.text;
  }
};

class RecordingTracer : public ml::ITracer2 {
 public:
  explicit RecordingTracer(int maxLevel = INT_MAX) : m_maxLevel(maxLevel) {}

  void Trace(const char* text, int level) override;
  bool IsLevelOn(int level) const noexcept override { return level <= m_maxLevel; }

  std::vector<TracedLine> Lines() const;
  std::vector<std::string> Texts() const;
  void Clear();

 private:
  const int m_maxLevel;
  mutable std::mutex m_mutex;
  std::vector<TracedLine> m_lines;
};

}  // namespace web_testing

#endif  // TESTING_WEB_ANALYSIS_RECORDING_TRACER_H_
