// phishing::p2p::IP2PSender: where the page check hands the page samples that fired rules ask
// for. The sender never blocks on the network and never throws; one sender serves every
// session of a session factory, on any thread.
#ifndef ENGINE_P2P_SENDER_H_
#define ENGINE_P2P_SENDER_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace web_analysis {
class WebDataExtractor;
}  // namespace web_analysis

namespace phishing {
namespace p2p {

enum class DataType : uint32_t {
  Html = 0,  // the raw page body
};

struct SendItem {
  std::string verdict;     // "QV:" + the rule name: the stream name
  uint64_t dataTypes = 0;  // bit set of DataType positions

  bool Has(DataType type) const { return (dataTypes >> static_cast<uint32_t>(type)) & 1u; }
};

class IP2PSender {
 public:
  virtual ~IP2PSender() = default;
  virtual void Send(const std::vector<SendItem>& items,
                    const std::shared_ptr<web_analysis::WebDataExtractor>& page) = 0;
};

// A sender that sends nothing.
std::shared_ptr<IP2PSender> MakeP2PSenderStub();

}  // namespace p2p
}  // namespace phishing

#endif  // ENGINE_P2P_SENDER_H_
