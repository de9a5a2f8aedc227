// What the command-line host hands a session along with the page: the response's message
// header (a content-type value, or none) and the server's certificate chain (one leaf
// certificate read from a DER file, or none). Like the host's services they never delete
// themselves; their references must be back to 0 when the module is unloaded. The module may
// call them from any thread: they change nothing after construction.
#ifndef TOOLS_MARDEL_HOST_HOST_OBJECTS_H_
#define TOOLS_MARDEL_HOST_HOST_OBJECTS_H_

#include <optional>
#include <string>

#include "host_api/uf/http_message_header.h"
#include "host_api/uf/server_certificate.h"
#include "tools/mardel_host/host_services.h"

namespace mardel_host {

// Answers "content-type" (any letter case) with the given value; without one, no field has
// values.
class HostMessageHeader : public uf::services::anti_phishing::heuristic::IHttpMessageHeader {
 public:
  explicit HostMessageHeader(std::optional<std::string> contentType)
      : m_content_type(std::move(contentType)) {}

  uint32_t AddRef() override { return m_refs.AddRefImpl(); }
  uint32_t Release() override { return m_refs.ReleaseImpl(); }
  tova::result_code_t QueryInterface(tova::iid_t iid, void** out) override;
  tova::result_code_t GetValues(const char* name,
                                tova::types::vector_t<tova::string8_t>* values) override;

  uint32_t Refs() const { return m_refs.Refs(); }

 private:
  const std::optional<std::string> m_content_type;
  RefCounted m_refs;
};

class HostCertificate : public uf::services::anti_phishing::heuristic::IServerCertificate {
 public:
  explicit HostCertificate(std::string der) : m_der(std::move(der)) {}

  uint32_t AddRef() override { return m_refs.AddRefImpl(); }
  uint32_t Release() override { return m_refs.ReleaseImpl(); }
  tova::result_code_t QueryInterface(tova::iid_t iid, void** out) override;
  tova::result_code_t GetEncoded(tova::types::vector_t<unsigned char>* der) override;

  uint32_t Refs() const { return m_refs.Refs(); }

 private:
  const std::string m_der;
  RefCounted m_refs;
};

// A chain whose leaf is `leaf` (not owned; may be null: a chain without leaf).
class HostCertificateChain
    : public uf::services::anti_phishing::heuristic::IServerCertificateChain {
 public:
  explicit HostCertificateChain(HostCertificate* leaf) : m_leaf(leaf) {}

  uint32_t AddRef() override { return m_refs.AddRefImpl(); }
  uint32_t Release() override { return m_refs.ReleaseImpl(); }
  tova::result_code_t QueryInterface(tova::iid_t iid, void** out) override;
  tova::result_code_t Reserved(void* argument) override;
  tova::result_code_t GetLeafCertificate(
      uf::services::anti_phishing::heuristic::IServerCertificate** leaf) override;

  uint32_t Refs() const { return m_refs.Refs(); }

 private:
  HostCertificate* const m_leaf;
  RefCounted m_refs;
};

}  // namespace mardel_host

#endif  // TOOLS_MARDEL_HOST_HOST_OBJECTS_H_
