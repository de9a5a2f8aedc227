/*
 * Drives an object factory through its interface: creating host-allocated objects, answering
 * interface queries, and turning failures into result codes. The fixture makes one factory per
 * test and afterwards checks that its last reference, the module's object counter and the host's
 * resources are back where they began. A global switch makes the test object's constructor throw,
 * because the factory passes that constructor nothing but a locator. The failure table then checks
 * the code, the output pointer and the trace for each way creation can fail.
 */
#include "tova/object/object_factory.h"

#include <functional>
#include <stdexcept>
#include <string>

#include "gtest/gtest.h"
#include "testing/fake_host/fake_host.h"
#include "tova/object/module_object_counter.h"
#include "tova/object/object_root.h"
#include "tova/rtl/error_handling/get_interface_exception.h"
#include "tova/rtl/result_codes.h"

namespace {

// The two interfaces answer different numbers, so a pointer to the wrong one gives a wrong answer.
class IFoo : public tova::IObject {
 public:
  static constexpr tova::iid_t IID = 0x2001;
  virtual int Foo() = 0;
};
class IBar : public tova::IObject {
 public:
  static constexpr tova::iid_t IID = 0x2002;
  virtual int Bar() = 0;
};

enum class Failure { kNone, kLookup, kRuntime };
// Whoever sets this must put it back to kNone, or the next object created fails as well.
Failure g_failure = Failure::kNone;
constexpr tova::result_code_t kLookupCode = static_cast<tova::result_code_t>(0x8000004cu);

// IFoo is listed first, which makes it the primary interface returned for id 0.
class Widget : public tova::ObjectRootEx<tova::LocatorServiceStrategy>,
               public tova::object::Ifaces<IFoo, IBar> {
 public:
  // The base is already constructed when the body throws, so unwinding runs its destructor and
  // whatever it holds from the host has to be released there.
  explicit Widget(tova::IServiceLocator* locator) : ObjectRootEx(locator) {
    if (g_failure == Failure::kLookup) {
      throw tova::GetInterfaceException(
          {"include/component/tova/tests/object_factory_test", __LINE__}, 0x1234, 0, kLookupCode);
    }
    if (g_failure == Failure::kRuntime) throw std::runtime_error("widget broke");
  }
  int Foo() override { return 1; }
  int Bar() override { return 2; }
};

class ObjectFactoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_failure = Failure::kNone;
    // Read before the factory exists, because the factory may count as an object and is released
    // before the comparison in TearDown.
    m_counterBefore = tova::ModuleObjectCounter::Value();
    ASSERT_EQ(tova::MakeObjectFactory<Widget>(host.locator.AsPrimary(), &factory), tova::sOk);
  }
  void TearDown() override {
    // A result of 0 also proves that the test gave back every factory reference it took.
    EXPECT_EQ(factory->Release(), 0u);
    EXPECT_EQ(tova::ModuleObjectCounter::Value(), m_counterBefore);
    EXPECT_TRUE(host.Balanced());
  }

  fake_host::FakeHost host;
  tova::IObjectFactory* factory = nullptr;

 private:
  uint32_t m_counterBefore = 0;
};

TEST_F(ObjectFactoryTest, CreatesHostAllocatedObjectsWithTheRequestedInterface) {
  void* out = nullptr;
  ASSERT_EQ(factory->CreateInstance(host.locator.AsPrimary(), IBar::IID, &out), tova::sOk);
  auto* bar = static_cast<IBar*>(out);
  EXPECT_EQ(bar->Bar(), 2);
  EXPECT_EQ(host.allocator.LiveBlocks(), 1u);
  void* again = nullptr;
  // Id 0 asks for the primary interface, so the result can be used as an IFoo.
  ASSERT_EQ(factory->CreateInstance(host.locator.AsPrimary(), 0, &again), tova::sOk);
  EXPECT_NE(again, nullptr);
  EXPECT_EQ(static_cast<IFoo*>(again)->Foo(), 1);
  EXPECT_EQ(host.allocator.LiveBlocks(), 2u);
  EXPECT_EQ(static_cast<IFoo*>(again)->Release(), 0u);
  EXPECT_EQ(bar->Release(), 0u);  // the caller held the only reference
}

TEST_F(ObjectFactoryTest, FactoryAnswersOnlyItsInterface) {
  void* asFactory = nullptr;
  void* asPrimary = nullptr;
  void* other = &other;
  ASSERT_EQ(factory->QueryInterface(tova::IObjectFactory::IID, &asFactory), tova::sOk);
  ASSERT_EQ(factory->QueryInterface(0, &asPrimary), tova::sOk);
  EXPECT_EQ(asFactory, static_cast<void*>(factory));
  EXPECT_EQ(asPrimary, static_cast<void*>(factory));
  EXPECT_EQ(factory->QueryInterface(IFoo::IID, &other), tova::eInterfaceNotSupported);
  EXPECT_EQ(other, nullptr);
  // Both successful queries took a reference. They are returned here so that TearDown's Release
  // reaches 0.
  factory->Release();
  factory->Release();
}

TEST_F(ObjectFactoryTest, FailuresReturnTheirCodeAndLeaveNothingBehind) {
  constexpr tova::result_code_t kLocatorCode = static_cast<tova::result_code_t>(0x80001234u);
  struct Case {
    const char* name;
    std::function<void(fake_host::FakeHost&)> arrange;
    tova::iid_t iid;
    tova::result_code_t result;
    bool outNull;  // else *out is left as it was
    bool traced;   // one level-300 line starting with the construction message
  };
  // The output is set to null for the unlisted interface and left alone in the other rows. A trace
  // line appears where something throws, as with a null allocation or a failing constructor, but
  // not where the allocator lookup itself fails.
  const Case cases[] = {
      {"unlisted interface", [](fake_host::FakeHost&) {}, 0x9999, tova::eInterfaceNotSupported,
       true, false},
      {"no allocator",
       [&](fake_host::FakeHost& h) { h.locator.FailWith(tova::IAllocator::IID, kLocatorCode); },
       IFoo::IID, kLocatorCode, false, false},
      {"allocator lookup succeeds without an allocator",
       [](fake_host::FakeHost& h) { h.locator.Register(tova::IAllocator::IID, nullptr); },
       IFoo::IID, tova::eUnexpected, false, false},
      {"allocator gives null", [](fake_host::FakeHost& h) { h.allocator.FailAllocNumber(1); },
       IFoo::IID, tova::eOutOfMemory, false, true},
      {"lookup fails in constructor", [](fake_host::FakeHost&) { g_failure = Failure::kLookup; },
       IFoo::IID, kLookupCode, false, true},
      {"constructor throws", [](fake_host::FakeHost&) { g_failure = Failure::kRuntime; }, IFoo::IID,
       tova::eExceptionHasNoResultCode, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The factory was made with the fixture's host, but creation uses the locator passed to it, so
    // failures and trace lines belong to this local host.
    fake_host::FakeHost local;
    c.arrange(local);
    const uint32_t before = tova::ModuleObjectCounter::Value();
    int sentinel = 0;
    // A known non-null address tells an untouched output from one set to null.
    void* out = &sentinel;
    EXPECT_EQ(factory->CreateInstance(local.locator.AsPrimary(), c.iid, &out), c.result);
    EXPECT_EQ(out, c.outNull ? nullptr : static_cast<void*>(&sentinel));
    EXPECT_EQ(tova::ModuleObjectCounter::Value(), before);
    auto lines = local.tracer.Lines();
    if (c.traced) {
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_EQ(lines[0].level, 300u);
      // Searching backwards from position 0 can match at the start alone, so this tests for a
      // prefix.
      EXPECT_EQ(lines[0].text.rfind("Exception during object construction: ", 0), 0u)
          << lines[0].text;
    } else {
      EXPECT_TRUE(lines.empty());
    }
    EXPECT_TRUE(local.Balanced());
    // The next row must not inherit a failing constructor.
    g_failure = Failure::kNone;
  }
}

// Bad arguments come back as eInvalidArgument from creation, query and factory making alike, and
// TearDown confirms that the rejected calls took nothing.
TEST_F(ObjectFactoryTest, NullArgumentsAreRejected) {
  void* out = &out;
  EXPECT_EQ(factory->CreateInstance(host.locator.AsPrimary(), IFoo::IID, nullptr),
            tova::eInvalidArgument);
  EXPECT_EQ(factory->CreateInstance(nullptr, IFoo::IID, &out), tova::eInvalidArgument);
  EXPECT_EQ(factory->QueryInterface(0, nullptr), tova::eInvalidArgument);
  EXPECT_EQ(tova::MakeObjectFactory<Widget>(host.locator.AsPrimary(), nullptr),
            tova::eInvalidArgument);
}

}  // namespace
