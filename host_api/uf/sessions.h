// The host's per-page and per-message session interfaces: the HTTP session (`IHttpSession`,
// `IHttpSession3`) takes a page's body in chunks and gives its verdict; the mail session
// (`IMailSession`) takes the pieces of a message. One session is used by one host thread at
// a time; reference counting is atomic.
#ifndef HOST_API_UF_SESSIONS_H_
#define HOST_API_UF_SESSIONS_H_

#include <cstddef>
#include <cstdint>

#include "host_api/tova/iobject.h"
#include "host_api/uf/verdict_info_provider.h"
#include "host_api/uf/verdict_records.h"

namespace uf {
namespace services {
namespace anti_phishing {
namespace heuristic {

// A piece of page bytes: [begin, end).
struct HtmlChunk {
  const uint8_t* begin = nullptr;
  const uint8_t* end = nullptr;
};

class IHttpSession : public tova::IObject {
 public:
  static constexpr tova::iid_t IID = 0xae565ba6;
  virtual tova::result_code_t AppendHtml(const HtmlChunk& chunk) = 0;  // slot 3
  virtual tova::result_code_t GetVerdict(Verdict* verdict) = 0;        // slot 4
  // The record must be initialised by the caller; its target is assigned to.
  virtual tova::result_code_t GetHeuristicVerdictInfo(Heuristic* heuristic) = 0;  // slot 5
};

class IHttpSession3 : public tova::IObject {
 public:
  static constexpr tova::iid_t IID = 0x52c9de1d;
  virtual tova::result_code_t AppendHtml(const HtmlChunk& chunk) = 0;  // slot 3
  virtual tova::result_code_t GetVerdict(Verdict* verdict) = 0;        // slot 4
  virtual tova::result_code_t GetHeuristicVerdictInfoProvider(
      IHeuristicVerdictInfoProvider** provider) = 0;  // slot 5
};

// The argument types of the message pieces are not fixed by the host's documentation; chosen
// here (texts are NUL-terminated, binary parts are pointer and size).
class IMailSession : public tova::IObject {
 public:
  static constexpr tova::iid_t IID = 0x681d3c0a;
  virtual tova::result_code_t AddText(const char* text, size_t size) = 0;      // 3
  virtual tova::result_code_t AddImage(const uint8_t* data, size_t size) = 0;  // 4
  virtual tova::result_code_t AddAttachment(const char* name, const uint8_t* data,
                                            size_t size) = 0;                             // 5
  virtual tova::result_code_t AddUrl(const char* url) = 0;                                // 6
  virtual tova::result_code_t SetObjectOrigin(uint32_t origin) = 0;                       // 7
  virtual tova::result_code_t SetMessageSubject(const char* subject) = 0;                 // 8
  virtual tova::result_code_t GetVerdict(Verdict* verdict) = 0;                           // 9
  virtual tova::result_code_t GetHeuristicVerdictInfo(Heuristic* heuristic) = 0;          // 10
  virtual tova::result_code_t SetMessageId(const char* id) = 0;                           // 11
  virtual tova::result_code_t AddMessageHeader(const char* name, const char* value) = 0;  // 12
};

}  // namespace heuristic
}  // namespace anti_phishing
}  // namespace services
}  // namespace uf

#endif  // HOST_API_UF_SESSIONS_H_
