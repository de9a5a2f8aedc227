// The host's statistics gate and statistics sender for tests. The gate records every stream
// name it is asked about and answers a chosen code, handing out the sender (one reference) when
// that code is 0. The sender reads each record it is given through the record's descriptor
// (as the fake serializer walks it), answers a chosen code, and can leave a counted object in
// the reference's slot. Test support only; thread-safe.
#ifndef TESTING_FAKE_HOST_FAKE_STATISTICS_H_
#define TESTING_FAKE_HOST_FAKE_STATISTICS_H_

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "host_api/qarn/statistics.h"
#include "testing/fake_host/fake_binary_serializer.h"
#include "testing/fake_host/fake_object.h"

namespace fake_host {

class FakeStatisticsSender : public FakeObject<qarn::statistics::IStatisticsSender> {
 public:
  tova::result_code_t Reserved3() override { return 0; }
  // Reads the record, then answers; a record the walker cannot read answers its code.
  tova::result_code_t Send(tova::SerObjRef* ref) override;

  void SetAnswer(tova::result_code_t result);
  // Each Send that finds the slot empty puts `object` there with one reference (null stops it).
  void LeaveObject(tova::IObject* object);
  // The records read, in call order.
  std::vector<FakeRecord> Records() const;

 private:
  mutable std::mutex m_mutex;
  tova::result_code_t m_answer = 0;
  tova::IObject* m_leftObject = nullptr;
  std::vector<FakeRecord> m_records;
};

class FakeStatisticsGate : public FakeObject<qarn::statistics::IStatisticsSendChecker> {
 public:
  // Answers `answer`; with 0 the sender goes out in *sender (null: none).
  tova::result_code_t CheckSend(const qarn::statistics::WideRange* streamName,
                                qarn::statistics::IStatisticsSender** sender) override;

  void SetAnswer(tova::result_code_t answer, qarn::statistics::IStatisticsSender* sender);
  // The stream names asked about, in call order.
  std::vector<std::u16string> StreamNames() const;

 private:
  mutable std::mutex m_mutex;
  tova::result_code_t m_answer = 1;
  qarn::statistics::IStatisticsSender* m_sender = nullptr;
  std::vector<std::u16string> m_streamNames;
};

}  // namespace fake_host

#endif  // TESTING_FAKE_HOST_FAKE_STATISTICS_H_
