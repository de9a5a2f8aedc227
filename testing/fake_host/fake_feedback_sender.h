// Fake user-feedback sender instance, as another instance of the sender class looks to the
// module: the older instance of a hand-over (its redirector can be hidden, its
// SetNextInstance can fail) or the newer instance a call is forwarded to (Send is recorded and
// answers a chosen code). Like a real older instance it keeps a reference on the newer
// instance it was given until that is replaced, Reset() or the fake's destruction.
// Thread-safe.
#ifndef TESTING_FAKE_HOST_FAKE_FEEDBACK_SENDER_H_
#define TESTING_FAKE_HOST_FAKE_FEEDBACK_SENDER_H_

#include <mutex>
#include <string>
#include <vector>

#include "host_api/ostrel/anti_phishing_sender.h"
#include "testing/fake_host/fake_object.h"

namespace fake_host {

class FakeFeedbackSender : public FakeObject<ostrel::anti_phishing::IAntiPhishingSender2,
                                             ostrel::anti_phishing::AntiPhishingSenderRedirector> {
 public:
  struct SendCall {
    std::string url;
    std::vector<std::string> redirectUrls;
    std::string payload;
  };

  FakeFeedbackSender() = default;
  ~FakeFeedbackSender();
  FakeFeedbackSender(const FakeFeedbackSender&) = delete;
  FakeFeedbackSender& operator=(const FakeFeedbackSender&) = delete;

  tova::result_code_t Send(const tova::string8_t& url,
                           const tova::types::vector_t<tova::string8_t>& redirectUrls,
                           const tova::types::vector_t<unsigned char>& payload) override;
  // Keeps `instance` (one reference) unless set to fail; then nothing changes.
  tova::result_code_t SetNextInstance(
      ostrel::anti_phishing::IAntiPhishingSender2* instance) override;

  // QueryInterface(0xe469685b) answers eInterfaceNotSupported.
  void HideRedirector(bool hide) { m_hideRedirector = hide; }
  void FailSetNextInstance(tova::result_code_t code);
  void SetSendAnswer(tova::result_code_t code);

  ostrel::anti_phishing::IAntiPhishingSender2* NextInstance() const;
  // Every SetNextInstance argument so far, failed calls included.
  std::vector<ostrel::anti_phishing::IAntiPhishingSender2*> SetNextInstanceCalls() const;
  std::vector<SendCall> SendCalls() const;
  // Releases the kept newer instance.
  void Reset();

 protected:
  bool Answers(tova::iid_t iid) const override {
    return iid != ostrel::anti_phishing::AntiPhishingSenderRedirector::IID || !m_hideRedirector;
  }

 private:
  mutable std::mutex m_mutex;
  bool m_hideRedirector = false;
  tova::result_code_t m_setNextAnswer = 0;
  tova::result_code_t m_sendAnswer = 0;
  ostrel::anti_phishing::IAntiPhishingSender2* m_next = nullptr;
  std::vector<ostrel::anti_phishing::IAntiPhishingSender2*> m_setNextCalls;
  std::vector<SendCall> m_sendCalls;
};

}  // namespace fake_host

#endif  // TESTING_FAKE_HOST_FAKE_FEEDBACK_SENDER_H_
