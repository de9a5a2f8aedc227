/*
 * Stands in for the two steps of sending statistics: the gate's CheckSend decides whether a caller
 * gets a sender, and the sender's Send decodes the record it is given and stores it. Each class
 * guards its own answer and log with its own mutex. Neither holds a reference on the objects a
 * test hands it, so those must outlive their use here.
 */
#include "testing/fake_host/fake_statistics.h"

namespace fake_host {

namespace {

constexpr tova::result_code_t kInvalidArgument = static_cast<tova::result_code_t>(0x80000046);

}  // namespace

tova::result_code_t FakeStatisticsSender::Send(tova::SerObjRef* ref) {
  if (ref == nullptr) return kInvalidArgument;
  FakeRecord record;
  const tova::result_code_t read = FakeBinarySerializer::Read(*ref, record);
  std::lock_guard<std::mutex> lock(m_mutex);
  // Done before the read result is checked, so the object is left even when the record cannot be
  // read. An occupied slot is not touched, and the reference added here belongs to whoever clears
  // the slot.
  if (m_leftObject != nullptr && ref->holder == nullptr) {
    m_leftObject->AddRef();
    ref->holder = m_leftObject;
  }
  if (read < 0) return read;
  // Kept even when the chosen answer is a failure; only unreadable records are left out.
  m_records.push_back(std::move(record));
  return m_answer;
}

void FakeStatisticsSender::SetAnswer(tova::result_code_t result) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_answer = result;
}

void FakeStatisticsSender::LeaveObject(tova::IObject* object) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_leftObject = object;
}

std::vector<FakeRecord> FakeStatisticsSender::Records() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_records;
}

tova::result_code_t FakeStatisticsGate::CheckSend(const qarn::statistics::WideRange* streamName,
                                                  qarn::statistics::IStatisticsSender** sender) {
  if (streamName == nullptr || sender == nullptr || streamName->end < streamName->begin) {
    return kInvalidArgument;
  }
  std::lock_guard<std::mutex> lock(m_mutex);
  m_streamNames.emplace_back(streamName->begin, streamName->end);
  *sender = nullptr;
  // Only exactly 0 hands out the sender. Another success code, such as the initial 1, returns a
  // null sender although the name was recorded.
  if (m_answer == 0 && m_sender != nullptr) {
    m_sender->AddRef();
    *sender = m_sender;
  }
  return m_answer;
}

void FakeStatisticsGate::SetAnswer(tova::result_code_t answer,
                                   qarn::statistics::IStatisticsSender* sender) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_answer = answer;
  m_sender = sender;
}

std::vector<std::u16string> FakeStatisticsGate::StreamNames() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_streamNames;
}

}  // namespace fake_host
