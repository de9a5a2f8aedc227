// Scripted answers of the fake cloud interfaces, chosen by the check a request carries: by
// detect name, by record id, else a default (0 with `actions` 0). Test support only; not
// thread-safe by itself (its owners guard it).
#ifndef TESTING_FAKE_HOST_FAKE_CLOUD_ANSWERS_H_
#define TESTING_FAKE_HOST_FAKE_CLOUD_ANSWERS_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "testing/fake_host/fake_binary_serializer.h"

namespace fake_host {

// A result code and the answer bytes that go with it.
struct FakeCloudAnswer {
  int32_t result = 0;
  std::vector<uint8_t> bytes;
};

// Result 0 with the bytes of a VerdictChangeResponse holding `actions`.
FakeCloudAnswer ActionsAnswer(uint32_t actions);

class FakeCloudAnswers {
 public:
  void ByName(const std::string& detectName, FakeCloudAnswer answer);
  void ById(uint64_t recordId, FakeCloudAnswer answer);
  void SetDefault(FakeCloudAnswer answer);

  // A check by name looks up its name, one by record id its id.
  FakeCloudAnswer For(const DecodedVerdictChangeRequest& check) const;

 private:
  std::map<std::string, FakeCloudAnswer> m_byName;
  std::map<uint64_t, FakeCloudAnswer> m_byId;
  FakeCloudAnswer m_default = ActionsAnswer(0);
};

}  // namespace fake_host

#endif  // TESTING_FAKE_HOST_FAKE_CLOUD_ANSWERS_H_
