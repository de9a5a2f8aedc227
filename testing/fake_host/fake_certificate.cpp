/*
 * Scripted certificate doubles: every call is counted, and the out parameters are inspected before
 * being written, so a test can check afterwards how the caller prepared them.
 */
#include "testing/fake_host/fake_certificate.h"

#include "tova/rtl/vector.h"

namespace fake_host {

namespace {
constexpr tova::result_code_t kInvalidArgument = static_cast<tova::result_code_t>(0x80000046);
}  // namespace

tova::result_code_t FakeServerCertificate::GetEncoded(tova::types::vector_t<unsigned char>* der) {
  ++m_calls;
  if (der == nullptr) return kInvalidArgument;
  // Must be read before the move below overwrites the vector.
  m_lastVectorWasEmpty = der->data() == nullptr && der->capacity() == 0 && !der->allocator();
  tova::types::vector_t<unsigned char> bytes((tova::abi_v1_allocator(m_allocator)));
  const auto* first = reinterpret_cast<const unsigned char*>(m_der.data());
  bytes.append(first, first + m_der.size());
  *der = std::move(bytes);
  return m_result;
}

tova::result_code_t FakeServerCertificateChain::Reserved(void* argument) {
  ++m_reservedCalls;
  m_reservedArgument = argument;
  return m_reservedAnswer;
}

tova::result_code_t FakeServerCertificateChain::GetLeafCertificate(
    uf::services::anti_phishing::heuristic::IServerCertificate** leaf) {
  ++m_leafCalls;
  if (leaf == nullptr) return kInvalidArgument;
  m_lastLeafWasNull = *leaf == nullptr;
  // Only negative codes stop here; a result of 1 still hands out the leaf.
  if (m_result < 0) return m_result;
  *leaf = m_leaf;
  // This reference belongs to the caller. The chain holds none itself, so the leaf must outlive
  // its use here.
  if (m_leaf != nullptr) m_leaf->AddRef();
  return m_result;
}

}  // namespace fake_host
