// The sender classes' factory function, their factories and CreateInstance on a fake host.
#include <gtest/gtest.h>

#include <vector>

#include "lintra_engine/source/sender/source/tests/sender_test_support.h"

namespace ostrel {
namespace anti_phishing {
namespace {

using testing::CreateSender;
using testing::SenderHost;

// Checks how senders come into being in two steps: CreateSenderFactory turns a class id into a
// factory, and the factory's CreateInstance builds the object on services of a fake host.
// CreateSender, from the test support, runs both steps and drops the factory again. The tests run
// over both class ids and cover the answered ids, the refused ids and failing host services. Each
// ends by looking at reference counts, allocator blocks and the module object counter, so a leaked
// reference shows up even when the returned result is right.
constexpr tova::clsid_t kClasses[] = {kSenderClassId, kSenderClassId2};

TEST(SenderFactoryTest, SenderClassIdsGiveFactoriesOtherIdsNothing) {
  SenderHost host;
  for (tova::clsid_t clsid : kClasses) {
    SCOPED_TRACE(clsid);
    tova::IObjectFactory* factory = nullptr;
    ASSERT_EQ(CreateSenderFactory(host.locator(), clsid, &factory), tova::sOk);
    ASSERT_NE(factory, nullptr);
    // A successful query adds a reference, so each one is released at once. That keeps the count
    // at one, and the last Release can be expected to return zero.
    for (tova::iid_t iid : {0u, 0x80077a33u}) {
      void* same = nullptr;
      EXPECT_EQ(factory->QueryInterface(iid, &same), tova::sOk);
      EXPECT_EQ(same, factory);
      factory->Release();
    }
    // The pointer starts as its own address, which is not null, so the check below proves that a
    // refused query writes null.
    void* other = &other;
    EXPECT_EQ(factory->QueryInterface(IAntiPhishingSender2::IID, &other),
              tova::eInterfaceNotSupported);
    EXPECT_EQ(other, nullptr);
    // A living factory keeps the module counter above zero; after the loop the counter must be
    // back at zero.
    EXPECT_NE(tova::ModuleObjectCounter::Value(), 0u);
    EXPECT_EQ(factory->Release(), 0u);
  }
  for (tova::clsid_t clsid : {0u, 0x0b301cbfu, 0x0854c37cu, 0x1b622bd5u, 0xffffffffu}) {
    SCOPED_TRACE(clsid);
    // A non-null start value that is only compared, never called through. An unknown class id must
    // overwrite it with null.
    auto* factory = reinterpret_cast<tova::IObjectFactory*>(&host);
    EXPECT_EQ(CreateSenderFactory(host.locator(), clsid, &factory), tova::eNotImplemented);
    EXPECT_EQ(factory, nullptr);
  }
  EXPECT_EQ(CreateSenderFactory(host.locator(), kSenderClassId, nullptr), tova::eInvalidArgument);
  EXPECT_EQ(tova::ModuleObjectCounter::Value(), 0u);
  EXPECT_TRUE(host.Balanced());
  EXPECT_TRUE(host.host.tracer.Lines().empty());
}

// Every answered id gives its own interface of one object of 120 bytes from the host
// allocator; any other id destroys the new object again.
TEST(SenderFactoryTest, CreateInstanceAnswersTheSenderInterfaces) {
  for (tova::clsid_t clsid : kClasses) {
    SCOPED_TRACE(clsid);
    SenderHost host;
    for (tova::iid_t iid : {0u, 0x80eef636u, 0xe469685bu, 0xa04e6db0u}) {
      SCOPED_TRACE(iid);
      void* out = nullptr;
      ASSERT_EQ(CreateSender(host.locator(), clsid, iid, &out), tova::sOk);
      ASSERT_NE(out, nullptr);
      EXPECT_EQ(host.host.allocator.LiveBytes(), 120u);
      // The cast treats the returned address as an IObject, so every answered interface has to
      // begin with the IObject slots.
      auto* object = static_cast<tova::IObject*>(out);
      void* again = nullptr;
      ASSERT_EQ(object->QueryInterface(iid, &again), tova::sOk);
      EXPECT_EQ(again, out);
      object->Release();
      void* primary = nullptr;
      ASSERT_EQ(object->QueryInterface(0, &primary), tova::sOk);
      static_cast<tova::IObject*>(primary)->Release();
      // Compares two truth values, so it checks both directions. Id 0 and IAntiPhishingSender2
      // must give the primary address, while the other ids must give a different one.
      EXPECT_EQ(primary == out, iid == 0 || iid == IAntiPhishingSender2::IID);
      // The interface's own slot answers as that interface.
      if (iid == AntiPhishingSenderRedirector::IID) {
        EXPECT_EQ(static_cast<AntiPhishingSenderRedirector*>(out)->SetNextInstance(nullptr),
                  tova::sOk);
      } else if (iid == app_core::service_manager::IObjectState::IID) {
        EXPECT_EQ(static_cast<app_core::service_manager::IObjectState*>(out)->Verify(nullptr),
                  tova::sOk);
      }
      // Creation gave one reference and both queries above were released, so this is the last one
      // and the block must go back to the allocator.
      EXPECT_EQ(object->Release(), 0u);
      EXPECT_EQ(host.host.allocator.LiveBlocks(), 0u);
    }

    // The first id is one that the factory itself answers in the test above; the sender must still
    // refuse it.
    for (tova::iid_t iid : {0x80077a33u, 0x63afd3eau, 0x6ef3329bu, 0x12345678u}) {
      void* out = &out;
      EXPECT_EQ(CreateSender(host.locator(), clsid, iid, &out), tova::eInterfaceNotSupported);
      EXPECT_EQ(out, nullptr);
      EXPECT_EQ(host.host.allocator.LiveBlocks(), 0u);
      EXPECT_EQ(tova::ModuleObjectCounter::Value(), 0u);
    }
    EXPECT_EQ(CreateSender(host.locator(), clsid, 0, nullptr), tova::eInvalidArgument);
    EXPECT_EQ(tova::ModuleObjectCounter::Value(), 0u);
    EXPECT_TRUE(host.Balanced());
  }
}

TEST(SenderFactoryTest, CreateInstanceFailuresLeaveNothingBehind) {
  struct Case {
    const char* what;
    // The lambdas of the table capture nothing, so they convert to this plain function pointer.
    void (*arrange)(SenderHost&);
    tova::result_code_t result;
    // Refused calls count too: the refusing allocator is asked once. Without a tracer the count is
    // also 1, so a block was taken and must be given back.
    size_t allocations;  // Alloc calls of the host allocator
    bool traced;         // the construction failure is traced
  };
  const Case cases[] = {
      {"no allocator",
       [](SenderHost& h) { h.host.locator.FailWith(tova::IAllocator::IID, fake_host::kNotFound); },
       fake_host::kNotFound, 0, false},
      {"no tracer",
       [](SenderHost& h) { h.host.locator.FailWith(tova::ITracer::IID, fake_host::kNotFound); },
       fake_host::kNotFound, 1, false},
      {"allocator refuses", [](SenderHost& h) { h.host.allocator.FailAllocNumber(1); },
       tova::eOutOfMemory, 1, true},
  };
  for (tova::clsid_t clsid : kClasses) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " " + std::to_string(clsid));
      SenderHost host;
      c.arrange(host);
      void* out = &out;
      // Id 0 is answered by a working host, so the result can only come from the arranged failure
      // and not from a refused interface. The locator's own code is expected back unchanged.
      EXPECT_EQ(CreateSender(host.locator(), clsid, 0, &out), c.result);
      EXPECT_EQ(out, &out);  // not written
      EXPECT_EQ(host.host.allocator.AllocCount(), c.allocations);
      EXPECT_EQ(host.host.allocator.LiveBlocks(), 0u);
      EXPECT_EQ(tova::ModuleObjectCounter::Value(), 0u);
      EXPECT_TRUE(host.Balanced());
      if (c.traced) {
        EXPECT_TRUE(host.host.tracer.Contains("Exception during object construction: "));
      } else {
        EXPECT_TRUE(host.host.tracer.Lines().empty());
      }
      // Nothing was asked of the product or the channel.
      EXPECT_TRUE(host.environment.Calls().empty());
    }
  }
}

}  // namespace
}  // namespace anti_phishing
}  // namespace ostrel
