// Fake host server certificate chain and certificate: the chain hands out its leaf (or none,
// or a failure code), the certificate fills the caller's byte vector with chosen DER bytes
// through a chosen allocator (or fails). Test support only; one thread at a time.
#ifndef TESTING_FAKE_HOST_FAKE_CERTIFICATE_H_
#define TESTING_FAKE_HOST_FAKE_CERTIFICATE_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "host_api/tova/iallocator.h"
#include "host_api/uf/server_certificate.h"
#include "testing/fake_host/fake_object.h"

namespace fake_host {

class FakeServerCertificate
    : public FakeObject<uf::services::anti_phishing::heuristic::IServerCertificate> {
 public:
  FakeServerCertificate() = default;
  // `allocator` (may be null: malloc and free) is the one the DER bytes come from.
  explicit FakeServerCertificate(std::string_view der, tova::IAllocator* allocator = nullptr)
      : m_der(der), m_allocator(allocator) {}
  FakeServerCertificate(const FakeServerCertificate&) = delete;
  FakeServerCertificate& operator=(const FakeServerCertificate&) = delete;

  // Fills `der` with the bytes, then answers the code set by FailWith (success by default).
  // A failing call still fills the vector first, so callers must free it.
  tova::result_code_t GetEncoded(tova::types::vector_t<unsigned char>* der) override;

  void SetDer(std::string_view der) { m_der = der; }
  void FailWith(tova::result_code_t result) { m_result = result; }
  size_t GetEncodedCalls() const { return m_calls; }
  // Whether the last call found the vector empty and without allocator, as the rules ask.
  bool LastVectorWasEmpty() const { return m_lastVectorWasEmpty; }

 private:
  std::string m_der;
  tova::IAllocator* m_allocator = nullptr;
  tova::result_code_t m_result = 0;
  size_t m_calls = 0;
  bool m_lastVectorWasEmpty = false;
};

class FakeServerCertificateChain
    : public FakeObject<uf::services::anti_phishing::heuristic::IServerCertificateChain> {
 public:
  // `leaf` may be null: the chain reports success and no leaf.
  explicit FakeServerCertificateChain(FakeServerCertificate* leaf = nullptr) : m_leaf(leaf) {}
  FakeServerCertificateChain(const FakeServerCertificateChain&) = delete;
  FakeServerCertificateChain& operator=(const FakeServerCertificateChain&) = delete;

  // Records the argument and answers the code set by SetReservedAnswer.
  tova::result_code_t Reserved(void* argument) override;
  // Hands out the leaf with one reference, or answers the code set by FailWith (leaf untouched).
  tova::result_code_t GetLeafCertificate(
      uf::services::anti_phishing::heuristic::IServerCertificate** leaf) override;

  void SetLeaf(FakeServerCertificate* leaf) { m_leaf = leaf; }
  void FailWith(tova::result_code_t result) { m_result = result; }
  void SetReservedAnswer(tova::result_code_t result) { m_reservedAnswer = result; }
  void* LastReservedArgument() const { return m_reservedArgument; }
  size_t ReservedCalls() const { return m_reservedCalls; }
  size_t GetLeafCalls() const { return m_leafCalls; }
  // Whether the last call found the out pointer null, as the rules ask.
  bool LastLeafWasNull() const { return m_lastLeafWasNull; }

 private:
  FakeServerCertificate* m_leaf;
  tova::result_code_t m_result = 0;
  tova::result_code_t m_reservedAnswer = 0;
  void* m_reservedArgument = nullptr;
  size_t m_reservedCalls = 0;
  size_t m_leafCalls = 0;
  bool m_lastLeafWasNull = false;
};

}  // namespace fake_host

#endif  // TESTING_FAKE_HOST_FAKE_CERTIFICATE_H_
