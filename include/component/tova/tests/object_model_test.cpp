/*
 * Checks the reference-counting object model across its kinds of object: malloc-allocated,
 * host-allocated, self-contained and factory. Most kinds are built by a table of makers that
 * return an object with one reference, so the same query and release tests run on each. Probes
 * outside the objects count destructor runs, while the module counter and the fake host show
 * whether anything was left behind. Separate tests cover the services a host object holds, failed
 * construction, counting from several threads and the smart pointer.
 */
#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "testing/fake_host/fake_host.h"
#include "tova/object/ifaces.h"
#include "tova/object/module_object_counter.h"
#include "tova/object/object.h"
#include "tova/object/object_impl.h"
#include "tova/object/object_ptr.h"
#include "tova/object/object_root.h"
#include "tova/object/simple_object_base.h"
#include "tova/rtl/result_codes.h"

namespace {

class IFoo : public tova::IObject {
 public:
  static constexpr tova::iid_t IID = 0x1001;
  virtual int Foo() = 0;
};
class IBar : public tova::IObject {
 public:
  static constexpr tova::iid_t IID = 0x1002;
  virtual int Bar() = 0;
};
// Extends a listed interface: must still get a pointer of its own.
class IBar2 : public IBar {
 public:
  static constexpr tova::iid_t IID = 0x1003;
  virtual int Bar2() = 0;
};

// Must differ from the three ids above and from 0, which asks for the primary interface.
constexpr tova::iid_t kUnknownId = 0x7777;

// Kept outside the object so that it can still be read after the object is gone, which means it
// has to outlive the object.
struct Probe {
  int destroyed = 0;
  bool throwInConstructor = false;
};

// Methods answer distinct numbers so a wrongly adjusted pointer shows up as a wrong answer.
class WidgetMethods : public tova::object::Ifaces<IFoo, IBar, IBar2> {
 public:
  int Foo() override { return 1; }
  int Bar() override { return 2; }
  int Bar2() override { return 3; }
};

class Widget : public WidgetMethods {
 public:
  // If this throws, the destructor never runs, so the probe's count stays 0 for a failed
  // construction.
  explicit Widget(Probe* probe) : m_probe(probe) {
    if (probe->throwInConstructor) throw std::runtime_error("widget");
  }
  ~Widget() { ++m_probe->destroyed; }

 private:
  Probe* m_probe;
};

// Host-allocated kind: holds the locator's services.
class HostWidget : public tova::ObjectRootEx<tova::LocatorServiceStrategy>, public WidgetMethods {
 public:
  // Static because creation passes the constructor a locator and nothing else. It has to be set
  // before every creation and stay valid until the object is destroyed, since both constructor and
  // destructor use it.
  static Probe* s_probe;
  explicit HostWidget(tova::IServiceLocator* locator) : ObjectRootEx(locator) {
    if (s_probe->throwInConstructor) throw std::runtime_error("host widget");
  }
  ~HostWidget() { ++s_probe->destroyed; }
};
Probe* HostWidget::s_probe = nullptr;

// This kind derives from the object base directly and is created with plain new, where the others
// are wrapped by an object template.
class SimpleWidget : public tova::SimpleObjectBase<tova::NoServiceStrategy, IFoo, IBar, IBar2> {
 public:
  explicit SimpleWidget(Probe* probe) : m_probe(probe) {}
  ~SimpleWidget() override { ++m_probe->destroyed; }
  int Foo() override { return 1; }
  int Bar() override { return 2; }
  int Bar2() override { return 3; }

 private:
  Probe* m_probe;
};

class FactoryWidget : public WidgetMethods {
 public:
  FactoryWidget() = default;
  ~FactoryWidget() { ++s_destroyed; }
  // The object is built without arguments and so can't be given a Probe, hence a static count.
  static int s_destroyed;
};
int FactoryWidget::s_destroyed = 0;

using HostWidgetObject = tova::Object<HostWidget, tova::LocatorObjectFactory>;

// Every object kind of the framework, made with one reference and seen as IObject.
struct Kind {
  const char* name;
  std::function<tova::IObject*(Probe*, fake_host::FakeHost&)> make;
};

// The makers hide how each kind is created and destroyed, so callers just release the one
// reference they get.
std::vector<Kind> Kinds() {
  return {
      {"ObjectImpl",
       [](Probe* p, fake_host::FakeHost&) -> tova::IObject* {
         return tova::MakeObject<Widget>(p)->PrimaryObject();
       }},
      {"ObjectLocator",
       [](Probe* p, fake_host::FakeHost& host) -> tova::IObject* {
         // The constructor reads the probe during Create, so this assignment comes first.
         HostWidget::s_probe = p;
         HostWidgetObject* object = nullptr;
         EXPECT_EQ(HostWidgetObject::Create(host.locator.AsPrimary(), &object), tova::sOk);
         return object->PrimaryObject();
       }},
      {"SimpleObjectBase",
       [](Probe* p, fake_host::FakeHost&) -> tova::IObject* {
         return (new SimpleWidget(p))->PrimaryObject();
       }},
  };
}

// The cast from void pointer does no adjustment, so it is valid only if QueryInterface wrote the
// address of the requested interface itself. The caller owns the reference that comes with the
// result.
template <typename I>
I* Query(tova::IObject* object, tova::iid_t iid) {
  void* out = nullptr;
  EXPECT_EQ(object->QueryInterface(iid, &out), tova::sOk) << std::hex << iid;
  return static_cast<I*>(out);
}

TEST(ObjectModelTest, QueryInterfaceAdjustsPointersAndSharesOneCount) {
  for (const Kind& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    Probe probe;
    // The host is declared before the object is made because a host-allocated object returns its
    // memory and services to it on the last release.
    fake_host::FakeHost host;
    const uint32_t before = tova::ModuleObjectCounter::Value();
    tova::IObject* object = kind.make(&probe, host);
    EXPECT_EQ(tova::ModuleObjectCounter::Value(), before + 1);

    IFoo* foo = Query<IFoo>(object, IFoo::IID);
    IBar* bar = Query<IBar>(object, IBar::IID);
    IBar2* bar2 = Query<IBar2>(object, IBar2::IID);
    tova::IObject* primary = Query<tova::IObject>(object, 0);
    EXPECT_EQ(foo->Foo(), 1);
    EXPECT_EQ(bar->Bar(), 2);
    EXPECT_EQ(bar2->Bar2(), 3);
    // IBar2 extends IBar, so Bar answers through it as well, yet it is a separate base with its
    // own address, as the inequality below shows.
    EXPECT_EQ(bar2->Bar(), 2);
    EXPECT_EQ(static_cast<void*>(primary), static_cast<void*>(foo));
    EXPECT_NE(static_cast<void*>(bar), static_cast<void*>(bar2));

    // Creation reference plus four queries, counted through any interface.
    EXPECT_EQ(bar2->AddRef(), 6u);
    // The pointer bar is released twice in this sequence, once for its query and once for the
    // AddRef made through bar2, which works because all interfaces share one count.
    EXPECT_EQ(bar->Release(), 5u);
    EXPECT_EQ(primary->Release(), 4u);
    EXPECT_EQ(foo->Release(), 3u);
    EXPECT_EQ(bar->Release(), 2u);
    EXPECT_EQ(bar2->Release(), 1u);
    EXPECT_EQ(probe.destroyed, 0);
    // The creation reference goes last, and only this release runs the destructor.
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_EQ(probe.destroyed, 1);
    EXPECT_EQ(tova::ModuleObjectCounter::Value(), before);
    EXPECT_TRUE(host.Balanced());
  }
}

TEST(ObjectModelTest, UnknownIdWritesNullAndNullOutIsRejected) {
  for (const Kind& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    Probe probe;
    fake_host::FakeHost host;
    tova::IObject* object = kind.make(&probe, host);
    // The address of a local gives the output a known non-null start, so the written null is
    // visible.
    int sentinel = 0;
    void* out = &sentinel;
    EXPECT_EQ(object->QueryInterface(kUnknownId, &out), tova::eInterfaceNotSupported);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(object->QueryInterface(IFoo::IID, nullptr), tova::eInvalidArgument);
    // Neither call took a reference.
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_EQ(probe.destroyed, 1);
    EXPECT_TRUE(host.Balanced());
  }
}

TEST(ObjectModelTest, FactoryObjectKindCountsAndAnswers) {
  const uint32_t before = tova::ModuleObjectCounter::Value();
  auto* object = new tova::Object<FactoryWidget, tova::SimpleObjectFactory>();
  EXPECT_EQ(tova::ModuleObjectCounter::Value(), before + 1);
  void* out = &out;
  EXPECT_EQ(object->QueryInterface(kUnknownId, &out), tova::eInterfaceNotSupported);
  EXPECT_EQ(out, nullptr);
  // The reference from this query isn't kept in a variable, so the first Release below answers 1
  // and the second destroys the object.
  EXPECT_EQ(Query<IBar2>(object->PrimaryObject(), IBar2::IID)->Bar2(), 3);
  EXPECT_EQ(object->Release(), 1u);
  EXPECT_EQ(object->Release(), 0u);
  EXPECT_EQ(FactoryWidget::s_destroyed, 1);
  EXPECT_EQ(tova::ModuleObjectCounter::Value(), before);
}

TEST(ObjectModelTest, HostObjectLivesInHostMemoryAndHoldsItsServices) {
  Probe probe;
  HostWidget::s_probe = &probe;
  fake_host::FakeHost host;
  HostWidgetObject* object = nullptr;
  ASSERT_EQ(HostWidgetObject::Create(host.locator.AsPrimary(), &object), tova::sOk);
  EXPECT_EQ(host.allocator.LiveBlocks(), 1u);
  // The block is exactly as large as the object, so nothing is stored in front of it or behind it.
  EXPECT_EQ(host.allocator.LiveBytes(), sizeof(HostWidgetObject));
  // The getters lend their pointers without adding a reference, which is why the counts below are
  // still 1.
  EXPECT_EQ(object->GetAllocator(), host.allocator.AsPrimary());
  EXPECT_EQ(object->GetTracer(), host.tracer.AsPrimary());
  EXPECT_EQ(object->GetServiceLocator(), host.locator.AsPrimary());
  EXPECT_EQ(host.allocator.RefCount(), 1);  // only the object's own reference is left
  EXPECT_EQ(host.tracer.RefCount(), 1);
  EXPECT_EQ(host.locator.RefCount(), 1);
  object->Release();
  EXPECT_EQ(probe.destroyed, 1);
  EXPECT_TRUE(host.Balanced());
}

// Creation reports failure in two ways: a failed allocator lookup is returned as a code, while a
// null allocation and a throwing constructor leave as exceptions. In all of them the output, the
// counter and the host must be as before.
TEST(ObjectModelTest, HostObjectCreationFailuresLeaveNothingBehind) {
  constexpr tova::result_code_t kLocatorCode = static_cast<tova::result_code_t>(0x80001234u);
  struct Case {
    const char* name;
    std::function<void(fake_host::FakeHost&, Probe&)> arrange;
    tova::result_code_t result;  // when Create returns
    bool throwsBadAlloc;
    bool throwsRuntimeError;
  };
  const Case cases[] = {
      {"no allocator",
       [&](fake_host::FakeHost& h, Probe&) {
         h.locator.FailWith(tova::IAllocator::IID, kLocatorCode);
       },
       kLocatorCode, false, false},
      {"allocator gives null",
       [](fake_host::FakeHost& h, Probe&) { h.allocator.FailAllocNumber(1); }, 0, true, false},
      {"constructor throws", [](fake_host::FakeHost&, Probe& p) { p.throwInConstructor = true; }, 0,
       false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Probe probe;
    HostWidget::s_probe = &probe;
    fake_host::FakeHost host;
    c.arrange(host, probe);
    const uint32_t before = tova::ModuleObjectCounter::Value();
    // The probe's address serves as a recognisable non-null marker and is never dereferenced.
    HostWidgetObject* untouched = reinterpret_cast<HostWidgetObject*>(&probe);
    HostWidgetObject* object = untouched;
    if (c.throwsBadAlloc) {
      EXPECT_THROW(HostWidgetObject::Create(host.locator.AsPrimary(), &object), std::bad_alloc);
    } else if (c.throwsRuntimeError) {
      EXPECT_THROW(HostWidgetObject::Create(host.locator.AsPrimary(), &object), std::runtime_error);
    } else {
      EXPECT_EQ(HostWidgetObject::Create(host.locator.AsPrimary(), &object), c.result);
    }
    EXPECT_EQ(object, untouched);
    EXPECT_EQ(probe.destroyed, 0);
    EXPECT_EQ(tova::ModuleObjectCounter::Value(), before);
    // For the throwing constructor this also shows that the block already allocated went back to
    // the host.
    EXPECT_TRUE(host.Balanced());
  }
}

// The counter must end where it began, so a construction that fails can't leave the module looking
// as if it still had a live object.
TEST(ObjectModelTest, ThrowingConstructorOfMallocObjectLeavesCounterAlone) {
  Probe probe;
  probe.throwInConstructor = true;
  const uint32_t before = tova::ModuleObjectCounter::Value();
  EXPECT_THROW(tova::MakeObject<Widget>(&probe), std::runtime_error);
  EXPECT_EQ(tova::ModuleObjectCounter::Value(), before);
}

TEST(ObjectModelTest, ConcurrentReferencesDestroyExactlyOnce) {
  Probe probe;
  auto* object = tova::MakeObject<Widget>(&probe);
  // As adds no reference: the count has to reach 0 once the threads' references and the creation
  // reference are gone.
  IBar* bar = object->As<IBar>();
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    // Taken before the thread starts, so the thread owns a reference from its first step and gives
    // it back at its end. Taking it inside the thread would leave the object's lifetime to
    // scheduling.
    bar->AddRef();
    threads.emplace_back([bar] {
      for (int i = 0; i < 10000; ++i) {
        bar->AddRef();
        bar->Release();
      }
      bar->Release();
    });
  }
  for (auto& thread : threads) thread.join();
  // All eight threads have returned their references after 10000 pairs each, so a single lost
  // update would show here or in the next Release.
  EXPECT_EQ(probe.destroyed, 0);
  EXPECT_EQ(object->Release(), 0u);
  EXPECT_EQ(probe.destroyed, 1);
}

TEST(ObjectModelTest, ObjectPtrAdoptsAndReleases) {
  Probe probe;
  {
    // Adopt takes over the creation reference without adding one. The copy adds the second, so the
    // explicit AddRef answers 3 and has to be undone by hand.
    auto held = tova::ObjectPtr<IFoo>::Adopt(tova::MakeObject<Widget>(&probe)->Primary());
    tova::ObjectPtr<IFoo> copy = held;
    EXPECT_EQ(copy->AddRef(), 3u);
    copy->Release();
    tova::ObjectPtr<IBar> bar;
    // The query writes its referenced pointer straight into the smart pointer, which releases it
    // at the end of the scope along with the other two.
    ASSERT_EQ(held->QueryInterface(IBar::IID, bar.put_void()), tova::sOk);
    EXPECT_EQ(bar->Bar(), 2);
  }
  EXPECT_EQ(probe.destroyed, 1);
}

}  // namespace
