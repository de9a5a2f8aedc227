// Helpers of the session factory tests: database sets built in memory, a fake host with the
// storage registered as the stream factory, and a peer that reads and sets the engines.
#ifndef SOURCE_COMPONENT_TESTS_SESSION_FACTORY_TEST_SUPPORT_H_
#define SOURCE_COMPONENT_TESTS_SESSION_FACTORY_TEST_SUPPORT_H_

#include <json/value.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "host_api/app_core/journal_info.h"
#include "source/component/session_factory_impl.h"
#include "testing/fake_host/fake_host.h"
#include "testing/fake_host/fake_storage.h"
#include "tools/database_builder/database_builder.h"

namespace ostrel {
namespace mardel {

class SessionFactoryTestPeer {
 public:
  static SessionFactory* Impl(tova::IObject* factory) {
    void* out = nullptr;
    if (factory->QueryInterface(ISessionFactory3::IID, &out) < 0) return nullptr;
    auto* interface = static_cast<ISessionFactory3*>(out);
    interface->Release();
    return static_cast<SessionFactory*>(interface);
  }
  // The commit text of the current or the pending engine; "-" for none.
  static std::string CurrentCommit(SessionFactory* factory) {
    return Commit(factory->CurrentFactory());
  }
  static std::string PendingCommit(SessionFactory* factory) {
    return Commit(factory->m_pendingFactory);
  }
  static std::shared_ptr<phishing::IMardelSessionFactory> Current(SessionFactory* factory) {
    return factory->CurrentFactory();
  }
  static void SetCurrent(SessionFactory* factory,
                         std::shared_ptr<phishing::IMardelSessionFactory> engine) {
    std::lock_guard<std::recursive_mutex> lock(factory->m_mutex);
    factory->m_factory = std::move(engine);
  }
  static const std::shared_ptr<phishing::p2p::IP2PSender>& SharedSender(SessionFactory* factory) {
    return factory->m_p2pSender;
  }

 private:
  static std::string Commit(const std::shared_ptr<phishing::IMardelSessionFactory>& engine) {
    return engine ? engine->GetDatabaseInfo().commit : "-";
  }
};

namespace testing {

// A database set whose identity is `commit`, whose trusted domain is `trustedDomain` and whose
// phishing rule fires on a page containing `phishingText`.
inline database_builder::DatabaseSet BuildSet(const std::string& commit,
                                              const std::string& trustedDomain = "bank.example",
                                              const std::string& phishingText = "verify now") {
  Json::Value description;
  Json::Value& rules = description["rules"];
  rules["db_version"] = 1;
  rules["db_timestamp"] = 1700000000;
  rules["db_commit"] = commit;
  rules["templates"] = Json::Value(Json::arrayValue);
  Json::Value rule;
  rule["n"] = "white";
  rule["v"] = 1;
  rule["w"] = 1;
  rule["s"] = 0;
  rule["m"].append("matchTrustedDomain");
  rules["rules"].append(rule);
  Json::Value phish;
  phish["n"] = "phish";
  phish["v"] = 1;
  phish["w"] = 0;
  phish["s"] = 0;
  phish["m"].append("matchHasSubstringsNormalized");
  rules["rules"].append(phish);
  Json::Value substrings;
  substrings["name"] = "substrings";
  Json::Value text;
  text["value"] = phishingText;
  text["check"] = 2;
  text["silent"] = false;
  substrings["items"].append(text);
  description["providers"].append(substrings);
  Json::Value trusted;
  trusted["name"] = "trusted_domains";
  Json::Value item;
  item["value"] = trustedDomain;
  item["check"] = 3;
  item["silent"] = false;
  trusted["items"].append(item);
  description["providers"].append(trusted);
  return database_builder::BuildDatabaseSet(description);
}

// An update journal naming `names`.
inline app_core::service_manager::JournalInfo Journal(
    std::initializer_list<const char16_t*> names) {
  app_core::service_manager::JournalInfo journal;
  for (const char16_t* name : names) {
    journal.entries.push_back(app_core::service_manager::JournalEntry{name, 0});
  }
  return journal;
}

inline void PutSet(fake_host::FakeStorage& storage, const database_builder::DatabaseSet& set) {
  storage.Put(u"mardel_rule.dat", set.rule);
  storage.Put(u"mardel_hash.dat", set.hash);
  storage.Put(u"mardel_data.dat", set.data);
}

// A fake host whose locator also offers the storage's stream factory.
struct LoadingHost {
  LoadingHost() {
    host.locator.Register(app_core::service_manager::IStorageIoFactory::IID, storage.AsIoFactory());
  }

  bool Balanced() const { return host.Balanced() && storage.LiveReferences() == 0; }

  fake_host::FakeStorage storage;
  fake_host::FakeHost host;
};

}  // namespace testing
}  // namespace mardel
}  // namespace ostrel

#endif  // SOURCE_COMPONENT_TESTS_SESSION_FACTORY_TEST_SUPPORT_H_
