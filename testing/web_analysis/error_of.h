// ErrorOf: the what() text of the std::exception that a call throws, "no error" when it throws
// none. For tests that compare error texts.
#ifndef TESTING_WEB_ANALYSIS_ERROR_OF_H_
#define TESTING_WEB_ANALYSIS_ERROR_OF_H_

#include <exception>
#include <string>

namespace web_testing {

template <typename F>
std::string ErrorOf(F&& call) {
  try {
    call();
  } catch (const std::exception& error) {
    return error.what();
  }
  return "no error";
}

}  // namespace web_testing

#endif  // TESTING_WEB_ANALYSIS_ERROR_OF_H_
