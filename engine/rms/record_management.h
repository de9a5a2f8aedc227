// The record-management service as the engine sees it: a request collects checks (a rule's
// name or an item's record id), is sent once, and reports each answered check to the engine's
// response handler. The service is shared by every session of a session factory, so
// CreateRequest may run on any thread; a request belongs to one page check and one thread.
#ifndef ENGINE_RMS_RECORD_MANAGEMENT_H_
#define ENGINE_RMS_RECORD_MANAGEMENT_H_

#include <cstdint>
#include <memory>
#include <string>

namespace phishing {
namespace rms {

class IResponseHandler {
 public:
  virtual ~IResponseHandler() = default;
  // `index` is what AddCheck returned; true for "turn off forever", false for "convert to
  // silent".
  virtual void OnResponse(uint32_t index, bool turnOffForever) = 0;
};

class IRequest {
 public:
  virtual ~IRequest() = default;
  virtual uint32_t AddCheck(const std::string& detectName) = 0;
  virtual uint32_t AddCheck(uint64_t recordId) = 0;
  // Asks about every check added so far; returns when no further answer will be reported.
  virtual void Send(IResponseHandler* handler) = 0;
};

class IRecordManagementService {
 public:
  virtual ~IRecordManagementService() = default;
  // A new request without checks; never null.
  virtual std::shared_ptr<IRequest> CreateRequest() = 0;
};

// A service whose requests keep nothing and never answer (every AddCheck returns 0).
std::shared_ptr<IRecordManagementService> MakeRecordManagementServiceStub();
// One such request, for a service that cannot make a real one.
std::shared_ptr<IRequest> MakeRequestStub();

}  // namespace rms
}  // namespace phishing

#endif  // ENGINE_RMS_RECORD_MANAGEMENT_H_
