/*
 * Supplies a sender whose Send drops both items and page, so callers can use the interface when
 * nothing is to be sent.
 */
#include "engine/p2p_sender.h"

namespace phishing {
namespace p2p {
namespace {

class P2PSenderStub final : public IP2PSender {
 public:
  void Send(const std::vector<SendItem>&,
            const std::shared_ptr<web_analysis::WebDataExtractor>&) override {}
};

}  // namespace

std::shared_ptr<IP2PSender> MakeP2PSenderStub() { return std::make_shared<P2PSenderStub>(); }

}  // namespace p2p
}  // namespace phishing
