// Capturing host tracer for tests. Records (level, text) pairs; can refuse levels above a
// maximum, answer success codes other than 0, refuse or move buffers on enlargement, and offer
// tova::trace::ITraceLevelSource with a changeable maximum. Buffers are exactly the size asked,
// so a sanitizer catches any write past them. Thread-safe.
#ifndef TESTING_FAKE_HOST_FAKE_TRACER_H_
#define TESTING_FAKE_HOST_FAKE_TRACER_H_

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "host_api/tova/itracer.h"
#include "testing/fake_host/fake_object.h"

namespace fake_host {

struct TraceLine {
  uint32_t level;
  std::string text;
};

class FakeTracer : public FakeObject<tova::ITracer, tova::trace::ITraceLevelSource> {
 public:
  enum class GrowMode { kInPlace, kMove, kRefuse };

  explicit FakeTracer(uint32_t maxLevel = 1000) : m_maxLevel(maxLevel) {}
  ~FakeTracer();
  FakeTracer(const FakeTracer&) = delete;
  FakeTracer& operator=(const FakeTracer&) = delete;

  tova::result_code_t AllocRecord(uint32_t level, char** record, size_t size) override;
  tova::result_code_t CommitRecord(char* buffer, size_t length) override;
  const uint32_t* GetMaxLevel() override { return &m_maxLevel; }

  // Settings.
  void SetMaxLevel(uint32_t level) { m_maxLevel = level; }  // also what the level source shows
  void OfferLevelSource(bool offer) { m_offerLevelSource = offer; }
  void SetAllocAnswer(tova::result_code_t code) { m_allocAnswer = code; }  // e.g. 1 = refusal
  void SetGrowMode(GrowMode mode) { m_growMode = mode; }

  // Observations.
  std::vector<TraceLine> Lines() const;
  std::vector<std::string> Texts() const;
  bool Contains(const std::string& fragment) const;  // any committed line holds it
  size_t AllocCalls() const;                         // new-record requests
  size_t GrowCalls() const;                          // enlargements
  std::vector<size_t> GrowSizes() const;
  size_t OutstandingRecords() const;  // handed out and not committed
  size_t BadCommits() const;          // unknown buffers or lengths beyond the buffer
  void Clear();

 protected:
  bool Answers(tova::iid_t iid) const override {
    return iid != tova::trace::ITraceLevelSource::IID || m_offerLevelSource;
  }

 private:
  mutable std::mutex m_mutex;
  uint32_t m_maxLevel;
  bool m_offerLevelSource = false;
  tova::result_code_t m_allocAnswer = 0;
  GrowMode m_growMode = GrowMode::kMove;
  std::map<char*, std::pair<uint32_t, size_t>> m_open;  // buffer -> (level, size)
  std::vector<TraceLine> m_lines;
  size_t m_allocCalls = 0;
  std::vector<size_t> m_growSizes;
  size_t m_badCommits = 0;
};

}  // namespace fake_host

#endif  // TESTING_FAKE_HOST_FAKE_TRACER_H_
