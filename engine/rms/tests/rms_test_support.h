// What the record-management tests share: a response handler that records its calls (and can
// throw on one), and the text form of a check for expected trace lines.
#ifndef ENGINE_RMS_TESTS_RMS_TEST_SUPPORT_H_
#define ENGINE_RMS_TESTS_RMS_TEST_SUPPORT_H_

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/rms/record_management.h"
#include "testing/fake_host/fake_tracer.h"

namespace ostrel {
namespace mardel {
namespace rms {
namespace testing {

class RecordingHandler : public phishing::rms::IResponseHandler {
 public:
  void OnResponse(uint32_t index, bool turnOffForever) override {
    calls.emplace_back(index, turnOffForever);
    if (calls.size() == throwOnCall) throw std::runtime_error("handler failed");
  }

  std::vector<std::pair<uint32_t, bool>> calls;
  size_t throwOnCall = 0;  // 1 = the first call throws; 0 never
};

inline std::string ByName(const std::string& name) {
  return "VerdictChangeRequest(m_detect_name=\"" + name + "\", m_rec_id=0x0)";
}

inline std::string ById(const std::string& hex) {
  return "VerdictChangeRequest(m_detect_name=\"\", m_rec_id=0x" + hex + ")";
}

// The tracer's lines other than the AddCheck ones, as "level text".
inline std::vector<std::string> SendLines(const fake_host::FakeTracer& tracer) {
  std::vector<std::string> lines;
  for (const auto& line : tracer.Lines()) {
    if (line.text.rfind("AddCheck add ", 0) == 0) continue;
    lines.push_back(std::to_string(line.level) + " " + line.text);
  }
  return lines;
}

}  // namespace testing
}  // namespace rms
}  // namespace mardel
}  // namespace ostrel

#endif  // ENGINE_RMS_TESTS_RMS_TEST_SUPPORT_H_
