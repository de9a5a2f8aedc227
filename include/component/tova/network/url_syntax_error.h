// Exception thrown by the URL syntax checks (authority split, host extraction) for a
// malformed URL. Carries only its message; safe to throw and catch on any thread.
#ifndef TOVA_NETWORK_URL_SYNTAX_ERROR_H_
#define TOVA_NETWORK_URL_SYNTAX_ERROR_H_

#include <stdexcept>

namespace tova {
namespace network {

class UrlSyntaxError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
  ~UrlSyntaxError() override;
};

}  // namespace network
}  // namespace tova

#endif  // TOVA_NETWORK_URL_SYNTAX_ERROR_H_
