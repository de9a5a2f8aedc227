/*
 * Implements the objects through which a module reads a response's content type and the server's
 * leaf certificate. Results are appended to containers the caller supplies, and a missing output
 * argument is answered with eInvalidArgument. Absent data is not an error: the call succeeds and
 * adds nothing.
 */
#include "tools/mardel_host/host_objects.h"

#include <strings.h>

#include "tova/rtl/result_codes.h"

namespace mardel_host {

namespace heuristic = uf::services::anti_phishing::heuristic;

tova::result_code_t HostMessageHeader::QueryInterface(tova::iid_t iid, void** out) {
  return QueryOne<heuristic::IHttpMessageHeader>(this, iid, out);
}

// A name other than content-type also returns sOk, so callers must look at `values` to learn
// whether the field exists.
tova::result_code_t HostMessageHeader::GetValues(const char* name,
                                                 tova::types::vector_t<tova::string8_t>* values) {
  if (name == nullptr || values == nullptr) return tova::eInvalidArgument;
  if (m_content_type && strcasecmp(name, "content-type") == 0) {
    values->push_back(tova::string8_t(m_content_type->data(), m_content_type->size()));
  }
  return tova::sOk;
}

tova::result_code_t HostCertificate::QueryInterface(tova::iid_t iid, void** out) {
  return QueryOne<heuristic::IServerCertificate>(this, iid, out);
}

tova::result_code_t HostCertificate::GetEncoded(tova::types::vector_t<unsigned char>* der) {
  if (der == nullptr) return tova::eInvalidArgument;
  const auto* first = reinterpret_cast<const unsigned char*>(m_der.data());
  der->append(first, first + m_der.size());
  return tova::sOk;
}

tova::result_code_t HostCertificateChain::QueryInterface(tova::iid_t iid, void** out) {
  return QueryOne<heuristic::IServerCertificateChain>(this, iid, out);
}

tova::result_code_t HostCertificateChain::Reserved(void*) { return tova::eNotImplemented; }

tova::result_code_t HostCertificateChain::GetLeafCertificate(heuristic::IServerCertificate** leaf) {
  if (leaf == nullptr) return tova::eInvalidArgument;
  *leaf = m_leaf;
  // The reference is taken for the caller, who must release it. A chain without a leaf hands out
  // null with sOk.
  if (m_leaf != nullptr) m_leaf->AddRef();
  return tova::sOk;
}

}  // namespace mardel_host
