// utils::regex::pcre2::Exception: the error of a pattern that does not compile, of a failed
// machine-code compilation and of a failed match. Its text is the message it was thrown with.
#ifndef UTILS_REGEX_EXCEPTION_H_
#define UTILS_REGEX_EXCEPTION_H_

#include <stdexcept>

namespace utils {
namespace regex {
namespace pcre2 {

class Exception : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace pcre2
}  // namespace regex
}  // namespace utils

#endif  // UTILS_REGEX_EXCEPTION_H_
