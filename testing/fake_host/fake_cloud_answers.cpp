/*
 * Keeps scripted answers in two maps plus a default and returns copies, so a caller may modify
 * what it gets.
 */
#include "testing/fake_host/fake_cloud_answers.h"

#include <utility>

namespace fake_host {

FakeCloudAnswer ActionsAnswer(uint32_t actions) {
  return FakeCloudAnswer{0, FakeBinarySerializer::VerdictChangeResponseBytes(actions)};
}

void FakeCloudAnswers::ByName(const std::string& detectName, FakeCloudAnswer answer) {
  // A second answer for the same name replaces the first.
  m_byName[detectName] = std::move(answer);
}

void FakeCloudAnswers::ById(uint64_t recordId, FakeCloudAnswer answer) {
  m_byId[recordId] = std::move(answer);
}

void FakeCloudAnswers::SetDefault(FakeCloudAnswer answer) { m_default = std::move(answer); }

FakeCloudAnswer FakeCloudAnswers::For(const DecodedVerdictChangeRequest& check) const {
  // A named check never falls back to its id: an unscripted name with recId 7 gets the default
  // even if id 7 is scripted.
  if (!check.detectName.empty()) {
    const auto found = m_byName.find(check.detectName);
    if (found != m_byName.end()) return found->second;
  } else {
    const auto found = m_byId.find(check.recId);
    if (found != m_byId.end()) return found->second;
  }
  return m_default;
}

}  // namespace fake_host
