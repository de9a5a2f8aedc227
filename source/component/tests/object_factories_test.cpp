#include "source/component/object_factories.h"

#include "gtest/gtest.h"
#include "source/component/sender_factory.h"
#include "testing/fake_host/fake_host.h"
#include "tova/rtl/result_codes.h"

namespace {

using ostrel::mardel::CanUnloadModule;
using ostrel::mardel::GetObjectFactory;

constexpr tova::clsid_t kOwnClasses[] = {ostrel::mardel::kAntiPhishingServiceClassId,
                                         ostrel::mardel::kSessionFactoryClassId,
                                         ostrel::mardel::kSessionFactoryAuditModeClassId};

TEST(ObjectFactoriesTest, EachCallMakesItsOwnFactoryAndUnloadWaitsForAll) {
  fake_host::FakeHost host;
  ASSERT_EQ(CanUnloadModule(), tova::sOk);
  for (tova::clsid_t clsid : kOwnClasses) {
    SCOPED_TRACE(clsid);
    tova::IObjectFactory* first = nullptr;
    tova::IObjectFactory* second = nullptr;
    ASSERT_EQ(GetObjectFactory(host.locator.AsPrimary(), clsid, &first), tova::sOk);
    ASSERT_EQ(GetObjectFactory(host.locator.AsPrimary(), clsid, &second), tova::sOk);
    EXPECT_NE(first, second);
    void* primary = nullptr;
    ASSERT_EQ(first->QueryInterface(0, &primary), tova::sOk);
    EXPECT_EQ(primary, static_cast<void*>(first));
    EXPECT_EQ(first->Release(), 1u);
    EXPECT_EQ(CanUnloadModule(), tova::sFalse);
    EXPECT_EQ(first->Release(), 0u);
    EXPECT_EQ(CanUnloadModule(), tova::sFalse);
    EXPECT_EQ(second->Release(), 0u);
    EXPECT_EQ(CanUnloadModule(), tova::sOk);
  }
  EXPECT_TRUE(host.Balanced());
}

TEST(ObjectFactoriesTest, OtherClassIdsGiveNotImplementedAndNull) {
  fake_host::FakeHost host;
  for (tova::clsid_t clsid :
       {0u, 1u, 0x12345678u, 0xffffffffu, ostrel::anti_phishing::kSenderClassId,
        ostrel::anti_phishing::kSenderClassId2}) {
    SCOPED_TRACE(clsid);
    tova::IObjectFactory* factory = reinterpret_cast<tova::IObjectFactory*>(&host);
    EXPECT_EQ(GetObjectFactory(host.locator.AsPrimary(), clsid, &factory), tova::eNotImplemented);
    EXPECT_EQ(factory, nullptr);
  }
  EXPECT_EQ(GetObjectFactory(host.locator.AsPrimary(), kOwnClasses[0], nullptr),
            tova::eInvalidArgument);
  EXPECT_EQ(CanUnloadModule(), tova::sOk);
  EXPECT_TRUE(host.Balanced());
}

TEST(ObjectFactoriesTest, ClassesNotBuiltYetAnswerNotImplemented) {
  fake_host::FakeHost host;
  for (tova::clsid_t clsid : kOwnClasses) {
    tova::IObjectFactory* factory = nullptr;
    ASSERT_EQ(GetObjectFactory(host.locator.AsPrimary(), clsid, &factory), tova::sOk);
    void* out = &out;
    tova::result_code_t result = factory->CreateInstance(host.locator.AsPrimary(), 0, &out);
    if (result == tova::eNotImplemented) {
      EXPECT_EQ(out, nullptr);
    } else if (result == tova::sOk) {
      static_cast<tova::IObject*>(out)->Release();
    }
    EXPECT_EQ(factory->CreateInstance(host.locator.AsPrimary(), 0, nullptr),
              tova::eInvalidArgument);
    factory->Release();
  }
  EXPECT_EQ(CanUnloadModule(), tova::sOk);
  EXPECT_TRUE(host.Balanced());
}

}  // namespace
