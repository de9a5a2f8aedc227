// Runs a test body on a thread with a small stack, so that a walk recursing once per level of a
// deep page overflows it instead of passing.
#ifndef WEB_ANALYSIS_CLASSIFICATION_TESTS_SMALL_STACK_H_
#define WEB_ANALYSIS_CLASSIFICATION_TESTS_SMALL_STACK_H_

#include <pthread.h>

#include <cstddef>
#include <functional>
#include <stdexcept>

namespace web_analysis {
namespace testing_support {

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

#endif  // WEB_ANALYSIS_CLASSIFICATION_TESTS_SMALL_STACK_H_
