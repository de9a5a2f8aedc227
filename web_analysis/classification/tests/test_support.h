// Helpers shared by the page-structure tests: those of the document tests (repeated markup, the
// text of an error) and a run on a thread with a small stack, which a walk recursing once per
// level of a deep page overflows.
#ifndef WEB_ANALYSIS_CLASSIFICATION_TESTS_TEST_SUPPORT_H_
#define WEB_ANALYSIS_CLASSIFICATION_TESTS_TEST_SUPPORT_H_

#include <pthread.h>

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>

#include "gumbo_query/tests/test_support.h"

namespace web_analysis {
namespace testing_support {

using GumboQuery::testing_support::ErrorOf;
using GumboQuery::testing_support::Repeat;

inline void RunOnStack(size_t stack_bytes, const std::function<void()>& body) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) throw std::runtime_error("pthread_attr_init");
  if (pthread_attr_setstacksize(&attr, stack_bytes) != 0) {
    pthread_attr_destroy(&attr);
    throw std::runtime_error("pthread_attr_setstacksize");
  }
  auto run = [](void* arg) -> void* {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
  };
  pthread_t thread;
  int created = pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&body));
  pthread_attr_destroy(&attr);
  if (created != 0) throw std::runtime_error("pthread_create");
  pthread_join(thread, nullptr);
}

}  // namespace testing_support
}  // namespace web_analysis

#endif  // WEB_ANALYSIS_CLASSIFICATION_TESTS_TEST_SUPPORT_H_
