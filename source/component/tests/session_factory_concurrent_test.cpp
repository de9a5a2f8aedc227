// Sessions and whitelist questions on several threads while the host replaces the engine.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "host_api/app_core/journal_info.h"
#include "host_api/ostrel/html_session.h"
#include "source/component/service/create_session_factory.h"
#include "source/component/tests/session_factory_test_support.h"
#include "tova/object/object_ptr.h"
#include "tova/rtl/result_codes.h"

namespace ostrel {
namespace mardel {
namespace testing {
namespace {

using app_core::service_manager::IStorageObjectState;
using app_core::service_manager::IStorageUpdateDelegate;
using app_core::service_manager::JournalInfo;

TEST(SessionFactoryConcurrentTest, SessionsWhileTheEngineIsReplaced) {
  LoadingHost host;
  const database_builder::DatabaseSet sets[] = {BuildSet("a", "a.example"),
                                                BuildSet("b", "b.example")};
  PutSet(host.storage, sets[0]);
  auto factory =
      tova::ObjectPtr<ISessionFactory3>::Adopt(CreateSessionFactory(host.host.locator.AsPrimary()));
  tova::ObjectPtr<IStorageObjectState> storageState;
  tova::ObjectPtr<IStorageUpdateDelegate> update;
  tova::ObjectPtr<detail::IFeatureChecker> checker;
  ASSERT_EQ(factory->QueryInterface(IStorageObjectState::IID, storageState.put_void()), 0);
  ASSERT_EQ(factory->QueryInterface(IStorageUpdateDelegate::IID, update.put_void()), 0);
  ASSERT_EQ(factory->QueryInterface(detail::IFeatureChecker::IID, checker.put_void()), 0);
  ASSERT_EQ(storageState->SetStorage(&host.storage), tova::sOk);

  std::atomic<bool> stop{false};
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      while (!stop.load()) {
        tova::ObjectPtr<IHtmlSession> session;
        if (factory->CreateSession("https://a.example/", nullptr, nullptr, true, session.put()) !=
                tova::sOk ||
            !session) {
          ++failures;
        }
        bool a = false;
        bool b = false;
        if (checker->CheckFeature("https://a.example/", detail::TrustedDomain, &a) != tova::sOk ||
            checker->CheckFeature("https://b.example/", detail::TrustedDomain, &b) != tova::sOk) {
          ++failures;
        }
      }
    });
  }
  JournalInfo journal = Journal({u"mardel_data.dat"});
  for (int round = 0; round < 6; ++round) {
    PutSet(host.storage, sets[(round + 1) % 2]);
    if (round % 2 == 0) {
      EXPECT_EQ(storageState->SetStorage(&host.storage), tova::sOk);
    } else {
      EXPECT_EQ(update->VerifyUpdate(&host.storage, &journal), tova::sOk);
      EXPECT_EQ(update->HandleUpdate(&host.storage, &journal), tova::sOk);
    }
  }
  stop = true;
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  checker.reset();
  update.reset();
  storageState.reset();
  factory.reset();
  EXPECT_TRUE(host.Balanced());
}

}  // namespace
}  // namespace testing
}  // namespace mardel
}  // namespace ostrel
