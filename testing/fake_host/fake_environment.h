// Fake host environment: expands a text by a table of chosen UTF-16 values, leaves a text it
// does not know as it is (as a host leaves an unknown variable unexpanded), fails the
// expansion of a chosen text with a chosen code, and logs every text it was asked for.
// Thread-safe.
#ifndef TESTING_FAKE_HOST_FAKE_ENVIRONMENT_H_
#define TESTING_FAKE_HOST_FAKE_ENVIRONMENT_H_

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "host_api/tova/ienvironment.h"
#include "testing/fake_host/fake_object.h"

namespace fake_host {

class FakeEnvironment : public FakeObject<tova::IEnvironment> {
 public:
  FakeEnvironment() = default;
  FakeEnvironment(const FakeEnvironment&) = delete;
  FakeEnvironment& operator=(const FakeEnvironment&) = delete;

  // A failing call leaves `out` untouched.
  tova::result_code_t ExpandEnvironmentVars(const char16_t* text, tova::string16_t& out) override;

  // The expansion of `text` (e.g. u"%ProductVersion%").
  void Set(const std::u16string& text, const std::u16string& value);
  // Expanding `text` fails with `code`.
  void FailWith(const std::u16string& text, tova::result_code_t code);
  // The texts asked for, in order.
  std::vector<std::u16string> Calls() const;

 private:
  mutable std::mutex m_mutex;
  std::map<std::u16string, std::u16string> m_values;
  std::map<std::u16string, tova::result_code_t> m_failures;
  std::vector<std::u16string> m_calls;
};

}  // namespace fake_host

#endif  // TESTING_FAKE_HOST_FAKE_ENVIRONMENT_H_
