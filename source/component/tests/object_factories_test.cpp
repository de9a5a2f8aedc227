/*
 * Checks how class ids are turned into object factories, what those factories create, and when the
 * module may be unloaded. Each factory or object obtained is released by hand, and CanUnloadModule
 * and the fake host's balance then show whether a reference was left. The fake host has to outlive
 * everything created from it. The last test goes a step further and gives a created service a
 * storage it cannot load from.
 */
#include "source/component/object_factories.h"

#include <string>
#include <utility>

#include "gtest/gtest.h"
#include "source/component/sender_factory.h"
#include "source/component/tests/fake_session_factory.h"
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
    // QueryInterface adds a second reference, so the first Release gives 1 and the next 0; even
    // then the module may not unload, as second is still alive.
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
  // The last id is one above a sender class id, so a near match must not be taken for a known
  // class.
  for (tova::clsid_t clsid : {0u, 1u, 0x12345678u, 0xffffffffu, 0x1b622bd5u}) {
    SCOPED_TRACE(clsid);
    // A non-null dummy, so a null afterwards was written by the call.
    tova::IObjectFactory* factory = reinterpret_cast<tova::IObjectFactory*>(&host);
    EXPECT_EQ(GetObjectFactory(host.locator.AsPrimary(), clsid, &factory), tova::eNotImplemented);
    EXPECT_EQ(factory, nullptr);
  }
  EXPECT_EQ(GetObjectFactory(host.locator.AsPrimary(), kOwnClasses[0], nullptr),
            tova::eInvalidArgument);
  EXPECT_EQ(CanUnloadModule(), tova::sOk);
  EXPECT_TRUE(host.Balanced());
}

// The feedback-sender class ids reach the sender's own factory function.
TEST(ObjectFactoriesTest, SenderClassIdsGiveTheSenderFactories) {
  fake_host::FakeHost host;
  for (tova::clsid_t clsid :
       {ostrel::anti_phishing::kSenderClassId, ostrel::anti_phishing::kSenderClassId2}) {
    SCOPED_TRACE(clsid);
    tova::IObjectFactory* factory = nullptr;
    ASSERT_EQ(GetObjectFactory(host.locator.AsPrimary(), clsid, &factory), tova::sOk);
    ASSERT_NE(factory, nullptr);
    void* sender = nullptr;
    EXPECT_EQ(factory->CreateInstance(host.locator.AsPrimary(), 0x80eef636, &sender), tova::sOk);
    ASSERT_NE(sender, nullptr);
    // Both the sender and the factory are held here, and both have to be released before the check
    // after the loop gives sOk.
    EXPECT_EQ(CanUnloadModule(), tova::sFalse);
    static_cast<tova::IObject*>(sender)->Release();
    factory->Release();
  }
  EXPECT_EQ(CanUnloadModule(), tova::sOk);
  EXPECT_TRUE(host.Balanced());
}

TEST(ObjectFactoriesTest, EveryOwnClassIsCreated) {
  fake_host::FakeHost host;
  const std::pair<tova::clsid_t, tova::result_code_t> expected[] = {
      {ostrel::mardel::kAntiPhishingServiceClassId, tova::sOk},
      {ostrel::mardel::kSessionFactoryClassId, tova::sOk},
      {ostrel::mardel::kSessionFactoryAuditModeClassId, tova::sOk}};
  for (auto [clsid, code] : expected) {
    SCOPED_TRACE(clsid);
    tova::IObjectFactory* factory = nullptr;
    ASSERT_EQ(GetObjectFactory(host.locator.AsPrimary(), clsid, &factory), tova::sOk);
    // Starts as a non-null marker, so the null expected of a failure has to be written by the
    // call.
    void* out = &out;
    tova::result_code_t result = factory->CreateInstance(host.locator.AsPrimary(), 0, &out);
    EXPECT_EQ(result, code);
    if (result == tova::sOk) {
      ASSERT_NE(out, nullptr);
      static_cast<tova::IObject*>(out)->Release();
    } else {
      EXPECT_EQ(out, nullptr);
    }
    // A null out pointer is refused even by a factory that has just created an object.
    EXPECT_EQ(factory->CreateInstance(host.locator.AsPrimary(), 0, nullptr),
              tova::eInvalidArgument);
    factory->Release();
  }
  EXPECT_EQ(CanUnloadModule(), tova::sOk);
  EXPECT_TRUE(host.Balanced());
}

// A storage that cannot list its items fails the service's SetStorage; the trace names the
// source by its project path, never by the path it was built at.
TEST(ObjectFactoriesTest, FailedLoadTracesItsProjectPath) {
  fake_host::FakeHost host;
  tova::IObjectFactory* factory = nullptr;
  ASSERT_EQ(GetObjectFactory(host.locator.AsPrimary(), ostrel::mardel::kAntiPhishingServiceClassId,
                             &factory),
            tova::sOk);
  void* out = nullptr;
  // Asking for this interface id is what makes the cast from void* below valid; id 0 would give
  // the primary interface, whose pointer may differ.
  ASSERT_EQ(factory->CreateInstance(host.locator.AsPrimary(),
                                    app_core::service_manager::IStorageObjectState::IID, &out),
            tova::sOk);
  // The service keeps its own reference count, so the factory can go first.
  factory->Release();
  auto* service = static_cast<app_core::service_manager::IStorageObjectState*>(out);
  ostrel::mardel::testing::FakeStorage storage;
  EXPECT_EQ(service->SetStorage(&storage), tova::eNotFound);
  // Released before the storage's count is read, so that a reference still held by the service
  // would have been given back.
  service->Release();
  bool named = false;
  for (const std::string& text : host.tracer.Texts()) {
    SCOPED_TRACE(text);
    // No line may hold the file extension; at least one has to name the source as a project path
    // without it, followed by an opening bracket.
    EXPECT_EQ(text.find(".cpp"), std::string::npos);
    named = named || text.find(" At source/component/database_loading(") != std::string::npos;
  }
  EXPECT_TRUE(named);
  EXPECT_EQ(storage.RefCount(), 0);
  EXPECT_EQ(CanUnloadModule(), tova::sOk);
  EXPECT_TRUE(host.Balanced());
}

}  // namespace
