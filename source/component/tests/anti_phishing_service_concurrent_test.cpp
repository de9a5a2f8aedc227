#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "source/component/service/anti_phishing_service_impl.h"
#include "source/component/service/create_session_factory.h"
#include "source/component/tests/fake_session_factory.h"
#include "source/component/tests/service_test_support.h"
#include "testing/fake_host/fake_host.h"
#include "tova/object/module_object_counter.h"

namespace ostrel {
namespace mardel {

ISessionFactory3* CreateSessionFactory(tova::IServiceLocator*) {
  return testing::MakeFakeSessionFactory();
}

namespace testing {
namespace {

// Newer instances take over one after the other while other threads keep calling the oldest
// one: every forwarded call must reach a live instance, and the session factory the oldest
// one drops must not be released under a reader.
TEST(AntiPhishingServiceConcurrentTest, HandOverRacesWithForwardedCalls) {
  const uint32_t startObjects = tova::ModuleObjectCounter::Value();
  fake_host::FakeHost host;
  host.tracer.SetMaxLevel(0);  // the lines are not what this test looks at
  FakeSessionFactory factory;
  FakeStorage storage;
  Seam().Reset(&factory);
  {
    Service oldest;
    ASSERT_EQ(CreateService(&host.locator, &oldest), tova::sOk);
    ASSERT_EQ(oldest.impl->SetStorage(&storage), tova::sOk);
    auto service = oldest.As<uf_heuristic::IAntiPhishingService>();
    auto mail = oldest.As<uf_heuristic::IMailSessionFactory2>();

    std::atomic<bool> done{false};
    std::atomic<int> failures{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t) {
      callers.emplace_back([&, t] {
        while (!done.load()) {
          if (t == 0) {
            // Reads the session factory that the hand-over drops.
            tova::result_code_t result = oldest.impl->RollbackUpdate();
            if (result != tova::sOk && result != tova::eUnexpected) ++failures;
            continue;
          }
          tova::ObjectPtr<uf_heuristic::IHttpSessionFactory> sessions;
          if (service->GetHttpSessionFactory(sessions.put()) != tova::sOk || !sessions) ++failures;
          tova::ObjectPtr<uf_heuristic::IMailSession> session;
          if (mail->CreateMailSession(session.put()) != tova::sOk || !session) ++failures;
          void* next = nullptr;
          if (oldest.impl->GetNextInstance(uf_heuristic::IHttpSessionFactory2::IID, &next) ==
              tova::sOk) {
            static_cast<tova::IObject*>(next)->Release();
          }
        }
      });
    }
    for (int round = 0; round < 1000; ++round) {
      Service newer;
      ASSERT_EQ(CreateService(&host.locator, &newer), tova::sOk);
      auto state = newer.As<app_core::service_manager::IObjectState>();
      ASSERT_EQ(state->Verify(oldest.primary.get()), tova::sOk);
      ASSERT_EQ(state->Init(oldest.primary.get()), tova::sOk);
      // `newer` goes away here while the oldest instance may still forward to it.
    }
    done = true;
    for (std::thread& caller : callers) caller.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(factory.RefCount(), 0);
  }
  Seam().Reset(nullptr);
  EXPECT_TRUE(host.Balanced());
  EXPECT_EQ(tova::ModuleObjectCounter::Value(), startObjects);
}

}  // namespace
}  // namespace testing
}  // namespace mardel
}  // namespace ostrel
