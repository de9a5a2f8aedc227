/*
 * Keeps traced lines in one list behind a mutex; the readers return copies, so a test can inspect
 * them while other threads go on tracing.
 */
#include "testing/web_analysis/recording_tracer.h"

namespace web_testing {

void RecordingTracer::Trace(const char* text, int level) {
  // The level is not compared with the maximum here: a call made without asking IsLevelOn is
  // recorded too.
  std::lock_guard<std::mutex> lock(m_mutex);
  m_lines.push_back({level, text != nullptr ? text : "(null)"});
}

std::vector<TracedLine> RecordingTracer::Lines() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_lines;
}

std::vector<std::string> RecordingTracer::Texts() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::vector<std::string> texts;
  for (const TracedLine& line : m_lines) texts.push_back(line.text);
  return texts;
}

void RecordingTracer::Clear() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_lines.clear();
}

}  // namespace web_testing
