/*
 * Records what a sender instance is asked to do and answers with chosen codes. SetNextInstance,
 * Reset and the destructor share m_next, which owns one reference while non-null; each swaps the
 * pointer under the mutex and releases the old instance after unlocking.
 */
#include "testing/fake_host/fake_feedback_sender.h"

#include <utility>

#include "tova/rtl/basic_string.h"
#include "tova/rtl/vector.h"

namespace fake_host {

using ostrel::anti_phishing::IAntiPhishingSender2;

FakeFeedbackSender::~FakeFeedbackSender() { Reset(); }

tova::result_code_t FakeFeedbackSender::Send(
    const tova::string8_t& url, const tova::types::vector_t<tova::string8_t>& redirectUrls,
    const tova::types::vector_t<unsigned char>& payload) {
  // Copies everything, since the arguments belong to the caller; the payload keeps embedded zero
  // bytes.
  SendCall call{std::string(url.view()), {}, std::string(payload.begin(), payload.end())};
  for (const tova::string8_t& redirect : redirectUrls) {
    call.redirectUrls.emplace_back(redirect.view());
  }
  std::lock_guard<std::mutex> lock(m_mutex);
  m_sendCalls.push_back(std::move(call));
  return m_sendAnswer;
}

tova::result_code_t FakeFeedbackSender::SetNextInstance(IAntiPhishingSender2* instance) {
  IAntiPhishingSender2* replaced = nullptr;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Logged as a bare pointer without a reference, so it may outlive its object: compare it,
    // don't call through it.
    m_setNextCalls.push_back(instance);
    if (m_setNextAnswer < 0) return m_setNextAnswer;
    // Taken before the old reference is dropped, so passing the current instance again cannot
    // destroy it.
    if (instance != nullptr) instance->AddRef();
    replaced = std::exchange(m_next, instance);
  }
  // Outside the lock, because a last Release may run a destructor that calls back here.
  if (replaced != nullptr) replaced->Release();
  return 0;
}

void FakeFeedbackSender::FailSetNextInstance(tova::result_code_t code) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_setNextAnswer = code;
}

void FakeFeedbackSender::SetSendAnswer(tova::result_code_t code) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_sendAnswer = code;
}

// Adds no reference; the pointer is only good while this object keeps the instance.
IAntiPhishingSender2* FakeFeedbackSender::NextInstance() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_next;
}

std::vector<IAntiPhishingSender2*> FakeFeedbackSender::SetNextInstanceCalls() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_setNextCalls;
}

std::vector<FakeFeedbackSender::SendCall> FakeFeedbackSender::SendCalls() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_sendCalls;
}

void FakeFeedbackSender::Reset() {
  IAntiPhishingSender2* replaced = nullptr;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Leaving null behind makes a repeated Reset harmless.
    replaced = std::exchange(m_next, nullptr);
  }
  if (replaced != nullptr) replaced->Release();
}

}  // namespace fake_host
