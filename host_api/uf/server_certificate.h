// The server certificate chain that the host passes with an HTTP session, and the certificates
// in it. The module asks the chain for the leaf certificate and the leaf for its DER bytes,
// on the thread that checks the page. Reference counting is atomic.
//
// The host's documentation fixes neither the interface ids nor the arguments of the chain's
// slot 3; both are chosen here. The module only forwards calls to slot 3.
#ifndef HOST_API_UF_SERVER_CERTIFICATE_H_
#define HOST_API_UF_SERVER_CERTIFICATE_H_

#include "host_api/tova/iobject.h"
#include "tova/rtl/vector.h"

namespace uf {
namespace services {
namespace anti_phishing {
namespace heuristic {

class IServerCertificate : public tova::IObject {
 public:
  static constexpr tova::iid_t IID = 0x3b1e52c4;  // chosen here
  // Fills `der` (empty, no allocator, on entry) with the certificate's DER encoding, allocated
  // through the vector's allocator.
  virtual tova::result_code_t GetEncoded(tova::types::vector_t<unsigned char>* der) = 0;  // 3
};

class IServerCertificateChain : public tova::IObject {
 public:
  static constexpr tova::iid_t IID = 0x8d27a0f9;  // chosen here
  // Never called by the module except through ICertificateChain::PassThrough.
  virtual tova::result_code_t Reserved(void* argument) = 0;  // slot 3
  // `leaf` is null on entry. Success with null: no leaf certificate. A certificate comes with a
  // reference that the caller releases.
  virtual tova::result_code_t GetLeafCertificate(IServerCertificate** leaf) = 0;  // slot 4
};

}  // namespace heuristic
}  // namespace anti_phishing
}  // namespace services
}  // namespace uf

#endif  // HOST_API_UF_SERVER_CERTIFICATE_H_
