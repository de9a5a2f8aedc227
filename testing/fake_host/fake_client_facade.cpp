/*
 * Answers cached checks from a script. The request is decoded into a call record, the script picks
 * an answer by that record's check, the record is logged, and an answer of 0 moves its bytes into
 * the caller's vector. One mutex covers the lookup and the log.
 */
#include "testing/fake_host/fake_client_facade.h"

#include <utility>

#include "tova/rtl/basic_string.h"
#include "tova/rtl/vector.h"

namespace fake_host {

namespace {

constexpr tova::result_code_t kInvalidArgument = static_cast<tova::result_code_t>(0x80000046);
constexpr tova::result_code_t kNotImplemented = static_cast<tova::result_code_t>(0x80000043);

}  // namespace

tova::result_code_t FakeQarnClientFacade::ReservedSlot3() { return kNotImplemented; }
tova::result_code_t FakeQarnClientFacade::ReservedSlot4() { return kNotImplemented; }

tova::result_code_t FakeQarnClientFacade::CheckCachedRequest(
    const tova::string8_t* name, const qarn::ByteRange* request,
    tova::types::vector_t<uint8_t>* response) {
  if (name == nullptr || request == nullptr || response == nullptr) return kInvalidArgument;
  // Captures the vector's state on arrival, before an answer can replace it.
  Call call{std::string(name->data(), name->size()),
            FakeBinarySerializer::DecodeVerdictChangeRequest(
                request->begin, static_cast<size_t>(request->end - request->begin)),
            response->empty() && !response->allocator()};
  std::lock_guard<std::mutex> lock(m_mutex);
  // The lookup comes before the push because the move empties call.check.
  const FakeCloudAnswer answer = m_answers.For(call.check);
  m_calls.push_back(std::move(call));
  // Any other code, even a positive one, leaves the response vector untouched.
  if (answer.result == 0) {
    const tova::abi_v1_allocator allocator(m_allocator);
    tova::types::vector_t<uint8_t> bytes(allocator);
    bytes.append(answer.bytes.data(), answer.bytes.data() + answer.bytes.size());
    *response = std::move(bytes);
  }
  return answer.result;
}

std::vector<FakeQarnClientFacade::Call> FakeQarnClientFacade::Calls() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_calls;
}

}  // namespace fake_host
