// Construction of the two sender classes (the product gate and the host's channel) and the
// hand-over from an older instance to a newer one, on a fake host. The product gate reads only
// ASCII texts here, so the process's locale does not matter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lintra_engine/source/sender/source/anti_phishing_sender_impl.h"
#include "lintra_engine/source/sender/source/tests/sender_test_support.h"
#include "testing/fake_host/fake_feedback_sender.h"

namespace ostrel {
namespace anti_phishing {
namespace {

using app_core::service_manager::IObjectState;
using testing::AddressText;
using testing::CountAt;
using testing::HasLine;
using testing::NewSender;
using testing::Query;
using testing::SenderHost;

// Builds a sender per case and checks what construction left behind: whether the channel is held,
// how often the environment was looked up, and which error was traced. The first class must
// consult neither the environment nor the channel.
TEST(AntiPhishingSenderTest, PeerToPeerOnlyInTheSecondClassWhenGateAndHostAllow) {
  struct Case {
    const char* what;
    tova::clsid_t clsid;
    // A plain function pointer is enough because the lambdas capture nothing; they change the host
    // before the sender is made.
    void (*arrange)(SenderHost&);
    bool holdsChannel;
    size_t environmentLookups;
    std::string error;  // the one level-300 line, if any
  };
  const auto nothing = [](SenderHost&) {};
  const std::vector<Case> cases = {
      {"first class", kSenderClassId, nothing, false, 0, ""},
      {"gate 0 and a channel", kSenderClassId2, nothing, true, 1, ""},
      {"gate 1", kSenderClassId2,
       [](SenderHost& h) { h.environment.Set(u"%ProductVersion%", u"21.24.0.0"); }, false, 1, ""},
      {"gate fails", kSenderClassId2,
       [](SenderHost& h) {
         h.environment.FailWith(u"%ProductTypeFamily%", tova::eInvalidArgument);
       },
       false, 1,
       "lintra_engine/source/feature_checker/source/feature_checker:23("
       "environment->ExpandEnvironmentVars(u\"%ProductTypeFamily%\", productTypeFamilyStr)),"
       "(TOVA_SUCCEEDED(_result)) failed: result = 0x80000046 (Invalid argument)"},
      {"gate 0, no channel", kSenderClassId2,
       [](SenderHost& h) {
         h.host.locator.FailWith(qarn::IP2PSenderAsync::IID, fake_host::kNotFound);
       },
       false, 1,
       "P2P user feedback: GetInterface for qarn::IP2PSenderAsync failed, 0x8000004c (Not "
       "found)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new host per case keeps lookup counts, trace lines and arranged failures from leaking into
    // the next one.
    SenderHost host;
    c.arrange(host);
    tova::ObjectPtr<IAntiPhishingSender2> sender = NewSender(host.locator(), c.clsid);
    ASSERT_TRUE(sender);
    // The channel's count is 1 exactly when the sender kept its peer-to-peer side, since nothing
    // else holds it here.
    EXPECT_EQ(host.channel.RefCount(), c.holdsChannel ? 1 : 0);
    EXPECT_EQ(host.host.locator.LookupCount(tova::IEnvironment::IID), c.environmentLookups);
    if (c.clsid == kSenderClassId) {
      EXPECT_EQ(host.host.locator.LookupCount(qarn::IP2PSenderAsync::IID), 0u);
    }
    EXPECT_EQ(CountAt(host.host.tracer, 300), c.error.empty() ? 0u : 1u);
    if (!c.error.empty()) {
      EXPECT_TRUE(HasLine(host.host.tracer, 300, c.error));
    }
    // The environment serves the gate during construction and must not be kept, so its count is 0
    // while the sender still lives.
    EXPECT_EQ(host.environment.RefCount(), 0);
    sender.reset();
    EXPECT_EQ(tova::ModuleObjectCounter::Value(), 0u);
    EXPECT_TRUE(host.Balanced());
  }
}

// One host with a sender of each class as older and newer instance.
class HandOverTest : public ::testing::TestWithParam<tova::clsid_t> {
 protected:
  // Both instances share one host, so their lines land in one tracer. The trace is cleared last,
  // which leaves only the hand-over's lines for the tests to count.
  void SetUp() override {
    older = NewSender(host.locator(), GetParam());
    newer = NewSender(host.locator(), GetParam());
    ASSERT_TRUE(older && newer);
    newerState = Query<IObjectState>(newer.get());
    ASSERT_TRUE(newerState);
    host.host.tracer.Clear();
  }

  // Tests may have released some pointers already; resetting an empty one does nothing. The fake
  // older instance must drop its next instance too, or it would keep the newer sender alive and
  // the object counter would not reach 0.
  void TearDown() override {
    newerState.reset();
    older.reset();
    newer.reset();
    previous.Reset();
    EXPECT_EQ(tova::ModuleObjectCounter::Value(), 0u);
    EXPECT_TRUE(host.Balanced());
    EXPECT_EQ(previous.RefCount(), 0);
  }

  // The class id is a template argument of the test peer, but the test parameter is a run-time
  // value, so the matching instantiation is chosen here.
  tova::ObjectPtr<IAntiPhishingSender2> NextOf(IAntiPhishingSender2* sender) {
    return GetParam() == kSenderClassId
               ? AntiPhishingSender2TestPeer::NextInstance<kSenderClassId>(sender)
               : AntiPhishingSender2TestPeer::NextInstance<kSenderClassId2>(sender);
  }

  std::string Call(const char* name, const void* argument) {
    return std::string(name) + "(" + AddressText(argument) + ")";
  }

  // Declared first and so destroyed last: the senders below hold host services and must be gone
  // before it.
  SenderHost host;
  fake_host::FakeFeedbackSender previous;  // an older instance of another module
  tova::ObjectPtr<IAntiPhishingSender2> older;
  tova::ObjectPtr<IAntiPhishingSender2> newer;
  tova::ObjectPtr<IObjectState> newerState;
};

TEST_P(HandOverTest, VerifyAndInitMakeTheOlderInstanceForward) {
  // Verify has to come before Init, because it stores the redirector that Init then uses.
  EXPECT_EQ(newerState->Verify(older.get()), tova::sOk);
  EXPECT_EQ(newerState->Init(older.get()), tova::sOk);
  const fake_host::FakeTracer& tracer = host.host.tracer;
  EXPECT_TRUE(HasLine(tracer, 700, Call("Verify", older.get())));
  EXPECT_TRUE(HasLine(tracer, 800, Call("Init", older.get())));
  EXPECT_TRUE(HasLine(tracer, 800, Call("SetNextInstance", newer.get())));
  EXPECT_EQ(CountAt(tracer, 300), 0u);
  // The link points one way: the older instance knows the newer one, while the newer has no
  // successor and handles its calls itself.
  EXPECT_EQ(NextOf(older.get()).get(), newer.get());
  EXPECT_FALSE(NextOf(newer.get()));
  // What gets registered is the newer instance, once, and the registry is looked up under its own
  // service key.
  EXPECT_EQ(host.registry.Registered(), std::vector<tova::IObject*>{newer.get()});
  EXPECT_EQ(host.host.locator.LookupCount(HostInstanceRegistry::IID), 1u);
  EXPECT_EQ(host.host.locator.LookupLog().back().serviceKey, HostInstanceRegistry::kServiceKey);

  // The older instance keeps the newer one alive until it goes itself.
  newerState.reset();
  newer.reset();
  // With the test's pointers to the newer instance gone, the counter alone cannot tell which
  // object lives; the TearDown check for 0 then shows that releasing the older one frees both.
  EXPECT_NE(tova::ModuleObjectCounter::Value(), 0u);
  older.reset();
}

// Clearing the forwarding lets go of the newer instance: it goes with the host's last reference.
TEST_P(HandOverTest, ClearingAfterHandOverReleasesTheNewer) {
  ASSERT_EQ(newerState->Verify(older.get()), tova::sOk);
  ASSERT_EQ(newerState->Init(older.get()), tova::sOk);
  ASSERT_EQ(NextOf(older.get()).get(), newer.get());
  EXPECT_EQ(Query<AntiPhishingSenderRedirector>(older.get())->SetNextInstance(nullptr), tova::sOk);
  EXPECT_FALSE(NextOf(older.get()));
  const uint32_t alive = tova::ModuleObjectCounter::Value();
  newerState.reset();
  newer.reset();
  // Exactly one object disappears, the newer one; the older is still held by the fixture. Had
  // clearing left a reference behind, the counter would not move.
  EXPECT_EQ(tova::ModuleObjectCounter::Value(), alive - 1);
}

// The older instance is a fake that shares no implementation with the sender, so this passes only
// if the hand-over goes through the interfaces alone.
TEST_P(HandOverTest, HandOverToAnInstanceOfAnotherModule) {
  EXPECT_EQ(newerState->Verify(previous.AsPrimary()), tova::sOk);
  EXPECT_EQ(newerState->Init(previous.AsPrimary()), tova::sOk);
  EXPECT_EQ(previous.NextInstance(), newer.get());
  EXPECT_EQ(host.registry.Registered(), std::vector<tova::IObject*>{newer.get()});
}

// In each of these cases Init still answers sOk, the older instance gets no successor and the
// newer one is not registered, so the older keeps handling its calls.
TEST_P(HandOverTest, FailedHandOversKeepTheOlderInstanceSending) {
  struct Case {
    const char* what;
    void (*arrange)(fake_host::FakeFeedbackSender&);
    bool verify;
    tova::result_code_t verifyResult;
    size_t setNextCalls;
    size_t errors;  // level-300 records
  };
  const Case cases[] = {
      {"no Verify", [](fake_host::FakeFeedbackSender&) {}, false, tova::sOk, 0, 1},
      {"no redirector", [](fake_host::FakeFeedbackSender& p) { p.HideRedirector(true); }, true,
       tova::eInterfaceNotSupported, 0, 2},
      {"SetNextInstance fails",
       [](fake_host::FakeFeedbackSender& p) { p.FailSetNextInstance(tova::eUnexpected); }, true,
       tova::sOk, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake_host::FakeFeedbackSender old;
    c.arrange(old);
    host.host.tracer.Clear();
    if (c.verify) {
      EXPECT_EQ(newerState->Verify(old.AsPrimary()), c.verifyResult);
    }
    EXPECT_EQ(newerState->Init(old.AsPrimary()), tova::sOk);
    // A failed Verify and the Init after it are reported each.
    EXPECT_EQ(CountAt(host.host.tracer, 300), c.errors);
    EXPECT_EQ(old.SetNextInstanceCalls().size(), c.setNextCalls);
    EXPECT_EQ(old.NextInstance(), nullptr);
    EXPECT_TRUE(host.registry.Registered().empty());
    // A count of 0 shows that Init let go of the redirector even after a failure. The cases share
    // one newer instance, so a kept reference would also reach into the next case.
    EXPECT_EQ(old.RefCount(), 0);
  }
}

TEST_P(HandOverTest, NullPreviousInstanceIsNoHandOver) {
  EXPECT_EQ(newerState->Verify(nullptr), tova::sOk);
  EXPECT_EQ(newerState->Init(nullptr), tova::sOk);
  EXPECT_TRUE(HasLine(host.host.tracer, 700, "Verify(0x0)"));
  EXPECT_TRUE(HasLine(host.host.tracer, 800, "Init(0x0)"));
  // Just the two call lines: a null previous instance is a normal start and no error.
  EXPECT_EQ(host.host.tracer.Lines().size(), 2u);
  EXPECT_TRUE(host.registry.Registered().empty());
  EXPECT_EQ(host.host.locator.LookupCount(HostInstanceRegistry::IID), 0u);
}

TEST_P(HandOverTest, HandOverWithoutRegistryStillForwards) {
  host.host.locator.FailWith(HostInstanceRegistry::IID, fake_host::kNotFound,
                             HostInstanceRegistry::kServiceKey);
  EXPECT_EQ(newerState->Verify(older.get()), tova::sOk);
  EXPECT_EQ(newerState->Init(older.get()), tova::sOk);
  EXPECT_EQ(NextOf(older.get()).get(), newer.get());
  // A missing registry is not an error: the older instance is linked first, and the registration
  // is skipped without a level-300 line.
  EXPECT_EQ(CountAt(host.host.tracer, 300), 0u);
}

TEST_P(HandOverTest, SetNextInstanceReplacesClearsAndRefusesItself) {
  auto redirector = Query<AntiPhishingSenderRedirector>(older.get());
  ASSERT_TRUE(redirector);
  fake_host::FakeFeedbackSender first;
  fake_host::FakeFeedbackSender second;
  EXPECT_EQ(redirector->SetNextInstance(first.AsPrimary()), tova::sOk);
  // The sender takes exactly one reference on the next instance. Replacing it moves that reference
  // from first to second, so the old target drops to 0 at once.
  EXPECT_EQ(first.RefCount(), 1);
  EXPECT_EQ(redirector->SetNextInstance(second.AsPrimary()), tova::sOk);
  EXPECT_EQ(first.RefCount(), 0);
  EXPECT_EQ(second.RefCount(), 1);
  EXPECT_EQ(NextOf(older.get()).get(), second.AsPrimary());

  host.host.tracer.Clear();
  // An instance that named itself would forward to itself and hold its own reference, so the call
  // is refused.
  EXPECT_EQ(redirector->SetNextInstance(older.get()), tova::eInvalidArgument);
  const std::vector<fake_host::TraceLine> lines = host.host.tracer.Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].level, 800u);
  EXPECT_EQ(lines[0].text, Call("SetNextInstance", older.get()));
  EXPECT_EQ(lines[1].level, 300u);
  EXPECT_EQ(lines[1].text, "SetNextInstance: refused, the newer instance is this object");
  // The refusal changes nothing: the instance set before stays in place.
  EXPECT_EQ(NextOf(older.get()).get(), second.AsPrimary());

  EXPECT_EQ(redirector->SetNextInstance(nullptr), tova::sOk);
  EXPECT_TRUE(HasLine(host.host.tracer, 800, "SetNextInstance(0x0)"));
  EXPECT_FALSE(NextOf(older.get()));
  EXPECT_EQ(second.RefCount(), 0);
}

// Handing an instance over to itself ends in the refusal, not in a loop.
TEST_P(HandOverTest, SelfHandOverIsRefused) {
  auto olderState = Query<IObjectState>(older.get());
  // Verify accepts the object itself, which then holds a reference to its own redirector until
  // Init. The object count of 0 in TearDown shows that Init gives it back.
  EXPECT_EQ(olderState->Verify(older.get()), tova::sOk);
  // The refusal arises inside SetNextInstance; Init traces it but answers sOk as for other failed
  // hand-overs.
  EXPECT_EQ(olderState->Init(older.get()), tova::sOk);
  EXPECT_FALSE(NextOf(older.get()));
  EXPECT_TRUE(host.registry.Registered().empty());
  EXPECT_TRUE(HasLine(host.host.tracer, 300,
                      "SetNextInstance: refused, the newer instance is this object"));
}

INSTANTIATE_TEST_SUITE_P(BothClasses, HandOverTest,
                         ::testing::Values(kSenderClassId, kSenderClassId2));

}  // namespace
}  // namespace anti_phishing
}  // namespace ostrel
