// The host's cloud client facade for tests: CheckCachedRequest decodes the check with the fake
// serializer's encoding and answers from a script; an answer of 0 puts its bytes into the out
// vector from a chosen allocator (a tracking FakeAllocator shows the module frees them through
// it). Records each call's name, check and whether the out vector came empty and without an
// allocator. Thread-safe.
#ifndef TESTING_FAKE_HOST_FAKE_CLIENT_FACADE_H_
#define TESTING_FAKE_HOST_FAKE_CLIENT_FACADE_H_

#include <mutex>
#include <string>
#include <vector>

#include "host_api/qarn/client_facade.h"
#include "host_api/tova/iallocator.h"
#include "testing/fake_host/fake_cloud_answers.h"
#include "testing/fake_host/fake_object.h"

namespace fake_host {

class FakeQarnClientFacade : public FakeObject<qarn::facade::IQarnClientFacade> {
 public:
  struct Call {
    std::string name;
    DecodedVerdictChangeRequest check;
    bool handedOverEmpty;  // empty and without an allocator
  };

  // Answers eNotImplemented.
  tova::result_code_t ReservedSlot3() override;
  tova::result_code_t ReservedSlot4() override;
  tova::result_code_t CheckCachedRequest(const tova::string8_t* name,
                                         const qarn::ByteRange* request,
                                         tova::types::vector_t<uint8_t>* response) override;

  FakeCloudAnswers& Answers() { return m_answers; }  // set before use
  // The allocator of the answer vectors (null: malloc and free).
  void SetAllocator(tova::IAllocator* allocator) { m_allocator = allocator; }
  std::vector<Call> Calls() const;

 private:
  mutable std::mutex m_mutex;
  FakeCloudAnswers m_answers;
  tova::IAllocator* m_allocator = nullptr;
  std::vector<Call> m_calls;
};

}  // namespace fake_host

#endif  // TESTING_FAKE_HOST_FAKE_CLIENT_FACADE_H_
