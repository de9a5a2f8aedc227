// make_copyable_function: wraps a move-only callable so that it can be stored in a
// std::function. The callable is moved into one shared object; every copy of the wrapper
// forwards its calls to that object, which lives as long as the last copy.
#ifndef ENGINE_ANALYSIS_MAKE_COPYABLE_FUNCTION_H_
#define ENGINE_ANALYSIS_MAKE_COPYABLE_FUNCTION_H_

#include <memory>
#include <type_traits>
#include <utility>

namespace phishing {
namespace analysis {

template <typename F>
auto make_copyable_function(F&& function) {
  auto shared = std::make_shared<std::decay_t<F>>(std::forward<F>(function));
  return [shared = std::move(shared)](auto&&... args) -> decltype(auto) {
    return (*shared)(std::forward<decltype(args)>(args)...);
  };
}

}  // namespace analysis
}  // namespace phishing

#endif  // ENGINE_ANALYSIS_MAKE_COPYABLE_FUNCTION_H_
