#include "tova/network/url_syntax_error.h"

namespace tova {
namespace network {

UrlSyntaxError::~UrlSyntaxError() = default;

}  // namespace network
}  // namespace tova
