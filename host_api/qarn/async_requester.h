// The host's asynchronous cloud requester: a factory makes one requester per batch, the
// requester queues requests, sends the queue at once and reports each answer through the
// request's callback; an operation controller lets the caller wait for one request. The
// callback may arrive on any host thread, before or while the caller waits, and possibly after
// the caller has let go of everything else. All methods may be called from any thread.
//
// Fixed here where the host's documentation is silent: the ids of IAsyncRequester and
// OperationController, the types of the zero arguments (the module always passes 0 and null),
// and that the requester's name is handed by pointer.
#ifndef HOST_API_QARN_ASYNC_REQUESTER_H_
#define HOST_API_QARN_ASYNC_REQUESTER_H_

#include <cstdint>

#include "host_api/qarn/byte_range.h"
#include "host_api/tova/iobject.h"

namespace qarn {

class IAsyncRequestCallback : public tova::IObject {
 public:
  static constexpr tova::iid_t IID = 0xfa3c3f9e;
  // slot 3: the request ended with `result`; `response` holds the answer bytes when `result`
  // is not negative. Always answers sOk.
  virtual tova::result_code_t OnRequestCompleted(
      int32_t result, const tova::types::vector_t<uint8_t>* response) = 0;
};

class OperationController : public tova::IObject {
 public:
  static constexpr tova::iid_t IID = 0x3b9f0d27;  // chosen here
  // slot 3: blocks until the request has completed; a non-negative result means the
  // request's callback has been called before it returned. No timeout: the host bounds it.
  virtual tova::result_code_t Wait() = 0;
};

class IAsyncRequester : public tova::IObject {
 public:
  static constexpr tova::iid_t IID = 0x6c2d81a4;  // chosen here
  // slot 3: queues one request. A non-negative result gives the caller one reference on the
  // controller in *controller; the host keeps its own reference on `callback` as long as it
  // needs it. The bytes are read during the call only.
  virtual tova::result_code_t MakeAsyncRequest(uint32_t reserved0, uint32_t reserved1,
                                               const ByteRange* request, uint32_t reserved2,
                                               uint32_t reserved3, IAsyncRequestCallback* callback,
                                               OperationController** controller) = 0;
  // slot 4: sends every queued request; non-negative means they are under way.
  virtual tova::result_code_t SendQueuedRequests(uint32_t reserved0, uint32_t reserved1) = 0;
  // slot 5: non-zero when the cloud service is switched off.
  virtual uint32_t IsServiceDisabled() = 0;
};

class IAsyncRequesterFactory : public tova::IObject {
 public:
  static constexpr tova::iid_t IID = 0xf0a7c2e5;
  // slot 3: a new requester for the service `name` (a framework string). A non-negative result
  // gives the caller one reference in *requester; after a negative one the caller releases
  // whatever *requester holds.
  virtual tova::result_code_t CreateAsyncRequester(const tova::string8_t* name, uint32_t version,
                                                   const void* reserved,
                                                   IAsyncRequester** requester) = 0;
};

}  // namespace qarn

#endif  // HOST_API_QARN_ASYNC_REQUESTER_H_
