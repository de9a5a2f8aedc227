// The session factory over the fake host: construction and its host lookups, answers without an
// engine, the database loading through the fake storage, the update states and the whitelist
// questions.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "source/component/html_session.h"
#include "source/component/object_factories.h"
#include "source/component/service/create_session_factory.h"
#include "source/component/session_factory_impl.h"
#include "source/component/tests/service_test_support.h"
#include "source/component/tests/session_factory_test_support.h"
#include "testing/fake_host/fake_binary_serializer.h"
#include "testing/fake_host/fake_http_message_header.h"
#include "testing/fake_host/fake_object.h"
#include "testing/fake_host/fake_p2p_channel.h"
#include "tova/object/object_ptr.h"
#include "tova/rtl/result_codes.h"

namespace ostrel {
namespace mardel {
namespace testing {
namespace {

using app_core::service_manager::IStorageObjectState;
using app_core::service_manager::IStorageUpdateDelegate;
using app_core::service_manager::JournalInfo;

constexpr char kSourceFile[] = "source/component/session_factory_impl";
constexpr char kNoFactory[] = "Factory was not created!";

// A host object that only has to be found.
template <uint32_t Iid>
class FakeCloudService : public tova::IObject {
 public:
  static constexpr tova::iid_t IID = Iid;
};
using FakeRequesterFactory = fake_host::FakeObject<FakeCloudService<0xf0a7c2e5>>;
using FakeClientFacade = fake_host::FakeObject<FakeCloudService<0xeafd34bf>>;

tova::ObjectPtr<ISessionFactory3> Create(tova::IServiceLocator* locator, bool auditMode = false) {
  if (!auditMode) return tova::ObjectPtr<ISessionFactory3>::Adopt(CreateSessionFactory(locator));
  tova::ObjectPtr<tova::IObjectFactory> classFactory;
  EXPECT_EQ(GetObjectFactory(locator, kSessionFactoryAuditModeClassId, classFactory.put()),
            tova::sOk);
  tova::ObjectPtr<ISessionFactory3> factory;
  EXPECT_EQ(classFactory->CreateInstance(locator, ISessionFactory3::IID, factory.put_void()),
            tova::sOk);
  return factory;
}

template <typename I>
tova::ObjectPtr<I> Query(const tova::ObjectPtr<ISessionFactory3>& factory) {
  tova::ObjectPtr<I> out;
  EXPECT_EQ(factory->QueryInterface(I::IID, out.put_void()), tova::sOk);
  return out;
}

std::vector<std::string> LevelLines(const fake_host::FakeTracer& tracer, uint32_t level) {
  std::vector<std::string> lines;
  for (const fake_host::TraceLine& line : tracer.Lines()) {
    if (line.level == level) lines.push_back(line.text);
  }
  return lines;
}

TEST(SessionFactoryTest, ConstructionLooksUpTheCloudServicesInOrder) {
  constexpr char kSerializer[] = "tova::IBinarySerializer2 is missing on a service locator";
  constexpr char kRequester[] = "qarn::IAsyncRequesterFactory is missing on a service locator";
  constexpr char kFacade[] = "qarn::facade::IQarnClientFacade is missing on a service locator";
  constexpr char kP2P[] = "qarn::IP2PSenderAsync is missing on a service locator";
  struct Case {
    bool serializer, requester, facade, p2p, auditMode;
    std::vector<std::string> missing;
    std::vector<tova::iid_t> lookups;  // after the allocator and the tracer
  };
  const Case cases[] = {
      {false, true, true, false, false, {kSerializer, kP2P}, {0x08c25a9c, 0x187e3729}},
      {true,
       false,
       false,
       true,
       false,
       {kRequester, kFacade},
       {0x08c25a9c, 0xf0a7c2e5, 0xeafd34bf, 0x187e3729}},
      {true, true, true, true, true, {}, {0x08c25a9c, 0xf0a7c2e5, 0x187e3729}},
      {true,
       false,
       true,
       false,
       false,
       {kRequester, kP2P},
       {0x08c25a9c, 0xf0a7c2e5, 0xeafd34bf, 0x187e3729}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.missing.size());
    fake_host::FakeBinarySerializer serializer;
    FakeRequesterFactory requester;
    FakeClientFacade facade;
    fake_host::FakeHost host;
    fake_host::FakeP2PChannel channel;
    if (c.serializer) host.locator.Register(0x08c25a9c, serializer.AsPrimary());
    if (c.requester) host.locator.Register(0xf0a7c2e5, requester.AsPrimary());
    if (c.facade) host.locator.Register(0xeafd34bf, facade.AsPrimary());
    if (c.p2p) host.locator.Register(0x187e3729, channel.AsPrimary());
    {
      auto factory = Create(host.locator.AsPrimary(), c.auditMode);
      ASSERT_TRUE(factory);
      EXPECT_EQ(LevelLines(host.tracer, 700), c.missing);
      const std::string flag = c.auditMode ? "1" : "0";
      EXPECT_TRUE(HasLine(host.tracer, 800, "mardel: SessionFactory with auditMode: " + flag));
      std::vector<tova::iid_t> lookups;
      for (const fake_host::Lookup& lookup : host.locator.LookupLog()) {
        if (lookup.iid != tova::IAllocator::IID && lookup.iid != tova::ITracer::IID) {
          lookups.push_back(lookup.iid);
        }
      }
      EXPECT_EQ(lookups, c.lookups);
    }
    // The chosen cloud service held its references only as long as the factory lived.
    EXPECT_EQ(requester.RefCount(), 0);
    EXPECT_EQ(facade.RefCount(), 0);
    EXPECT_EQ(serializer.RefCount(), 0);
    EXPECT_EQ(channel.RefCount(), 0);
    EXPECT_TRUE(host.Balanced());
  }
}

TEST(SessionFactoryTest, InterfaceTable) {
  fake_host::FakeHost host;
  auto factory = Create(host.locator.AsPrimary());
  void* primary = nullptr;
  ASSERT_EQ(factory->QueryInterface(0, &primary), tova::sOk);
  for (tova::iid_t iid :
       {ISessionFactory::IID, ISessionFactory2::IID, ISessionFactory3::IID,
        detail::IFeatureChecker::IID, IStorageObjectState::IID, IStorageUpdateDelegate::IID,
        app_core::service_manager::IObjectState::IID}) {
    SCOPED_TRACE(iid);
    tova::ObjectPtr<tova::IObject> out;
    EXPECT_EQ(factory->QueryInterface(iid, out.put_void()), tova::sOk);
    EXPECT_NE(out.get(), nullptr);
  }
  void* byId = nullptr;
  ASSERT_EQ(factory->QueryInterface(ISessionFactory::IID, &byId), tova::sOk);
  EXPECT_EQ(byId, primary);
  static_cast<tova::IObject*>(byId)->Release();
  static_cast<tova::IObject*>(primary)->Release();
  void* unknown = &unknown;
  EXPECT_EQ(factory->QueryInterface(0x12345678, &unknown), tova::eInterfaceNotSupported);
  EXPECT_EQ(unknown, nullptr);
  factory.reset();
  EXPECT_TRUE(host.Balanced());
}

TEST(SessionFactoryTest, WithoutAnEngineSessionsAndFeaturesAreUnexpected) {
  LoadingHost host;
  auto factory = Create(host.host.locator.AsPrimary());
  IHtmlSession* session = nullptr;
  bool matched = true;
  EXPECT_EQ(Query<ISessionFactory>(factory)->CreateSession("https://a.example/", &session),
            tova::eUnexpected);
  EXPECT_EQ(Query<ISessionFactory2>(factory)->CreateSession("https://a.example/", nullptr, nullptr,
                                                            &session),
            tova::eUnexpected);
  EXPECT_EQ(factory->CreateSession("https://a.example/", nullptr, nullptr, true, &session),
            tova::eUnexpected);
  EXPECT_EQ(Query<detail::IFeatureChecker>(factory)->CheckFeature("https://a.example/",
                                                                  detail::TrustedDomain, &matched),
            tova::eUnexpected);
  EXPECT_EQ(session, nullptr);
  EXPECT_TRUE(matched);
  EXPECT_EQ(LevelLines(host.host.tracer, 300), std::vector<std::string>(4, kNoFactory));
  EXPECT_TRUE(HasLine(host.host.tracer, 700,
                      "mardel: CreateSessionImpl: creating session for url https://a.example/"));

  // Null arguments.
  EXPECT_EQ(Query<IStorageObjectState>(factory)->SetStorage(nullptr), tova::eInvalidArgument);
  EXPECT_TRUE(
      HasCheckLine(host.host.tracer, "storage != nullptr", "result = false", "bool", kSourceFile));
  JournalInfo journal = Journal({u"mardel_rule.dat"});
  auto update = Query<IStorageUpdateDelegate>(factory);
  EXPECT_EQ(update->VerifyUpdate(nullptr, &journal), tova::eInvalidArgument);
  EXPECT_EQ(update->VerifyUpdate(&host.storage, nullptr), tova::eInvalidArgument);
  EXPECT_TRUE(HasCheckLine(host.host.tracer, "!!journal", "result = false", "bool", kSourceFile));
  EXPECT_EQ(factory->CreateSession("https://a.example/", nullptr, nullptr, true, nullptr),
            tova::eInvalidArgument);
  EXPECT_EQ(Query<detail::IFeatureChecker>(factory)->CheckFeature("https://a.example/",
                                                                  detail::TrustedUrl, nullptr),
            tova::eInvalidArgument);
  // Credentials never reach the trace.
  EXPECT_EQ(
      factory->CreateSession("https://user:secret@a.example/", nullptr, nullptr, true, &session),
      tova::eUnexpected);
  EXPECT_FALSE(host.host.tracer.Contains("secret"));
  EXPECT_EQ(host.storage.OpenLog(), std::vector<std::string>());
  update.reset();
  factory.reset();
  EXPECT_TRUE(host.Balanced());
}

TEST(SessionFactoryTest, MissingDatabaseFilesAreBasesCorruptedAndOpenNothing) {
  const database_builder::DatabaseSet set = BuildSet("one");
  struct Case {
    std::vector<const char16_t*> listed;
    std::string notFound;
  };
  const Case cases[] = {
      {{u"mardel_rule.dat", u"mardel_data.dat"}, "File mardel_hash.dat was not found!"},
      {{}, "File mardel_rule.dat was not found!"},
      {{u"mardel_rule.dat", u"Mardel_hash.dat", u"mardel_data.dat"},
       "File mardel_hash.dat was not found!"},
      {{u"mardel_rule.dat", u"mardel_hash.dat", u"mardel_data.dat.bak", u"other"},
       "File mardel_data.dat was not found!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.notFound);
    LoadingHost host;
    for (const char16_t* name : c.listed) host.storage.Put(name, set.rule);
    auto factory = Create(host.host.locator.AsPrimary());
    EXPECT_EQ(Query<IStorageObjectState>(factory)->SetStorage(&host.storage),
              tova::eBasesCorrupted);
    JournalInfo journal = Journal({u"mardel_data.dat"});
    EXPECT_EQ(Query<IStorageUpdateDelegate>(factory)->VerifyUpdate(&host.storage, &journal),
              tova::eBasesCorrupted);
    const std::vector<std::string> expected = {
        c.notFound, "mardel: Not all files are present in the storage!", c.notFound,
        "mardel: Not all files are present in the storage!"};
    EXPECT_EQ(LevelLines(host.host.tracer, 300), expected);
    EXPECT_EQ(host.storage.OpenLog(), std::vector<std::string>());
    EXPECT_EQ(SessionFactoryTestPeer::CurrentCommit(SessionFactoryTestPeer::Impl(factory.get())),
              "-");
    EXPECT_EQ(SessionFactoryTestPeer::PendingCommit(SessionFactoryTestPeer::Impl(factory.get())),
              "-");
    factory.reset();
    EXPECT_TRUE(host.Balanced());
  }
}

TEST(SessionFactoryTest, FilesOpenDataHashRuleAndReadRuleHashData) {
  LoadingHost host;
  PutSet(host.storage, BuildSet("one"));
  auto factory = Create(host.host.locator.AsPrimary());
  auto storageState = Query<IStorageObjectState>(factory);
  ASSERT_EQ(storageState->SetStorage(&host.storage), tova::sOk);
  const std::vector<std::string> opened = {"OpenItem mardel_data.dat", "OpenIO mardel_data.dat",
                                           "OpenItem mardel_hash.dat", "OpenIO mardel_hash.dat",
                                           "OpenItem mardel_rule.dat", "OpenIO mardel_rule.dat"};
  EXPECT_EQ(host.storage.OpenLog(), opened);
  EXPECT_TRUE(HasLine(host.host.tracer, 800, "mardel: LoadBases"));
  EXPECT_EQ(host.storage.LiveReferences(), 0);  // streams and items released after the load

  // A data file that cannot be opened stops the load before the others are opened.
  host.storage.ClearOpenLog();
  host.storage.FailOpenIO(u"mardel_data.dat", tova::eAccessDenied);
  EXPECT_EQ(storageState->SetStorage(&host.storage), tova::eAccessDenied);
  EXPECT_EQ(host.storage.OpenLog(),
            std::vector<std::string>({"OpenItem mardel_data.dat", "OpenIO mardel_data.dat"}));
  host.storage.FailOpenIO(u"mardel_data.dat", tova::sOk);

  // Which file is read first: a hash file that fails every read leaves the data file unread
  // after the rule file was read; a failing data file comes after the hash file was read.
  struct Case {
    const char16_t* failing;
    std::vector<bool> read;  // data, hash, rule (open order)
  };
  const Case cases[] = {{u"mardel_hash.dat", {false, true, true}},
                        {u"mardel_data.dat", {true, true, true}},
                        {u"mardel_rule.dat", {false, false, true}}};
  for (const Case& c : cases) {
    LoadingHost reading;
    PutSet(reading.storage, BuildSet("two"));
    reading.storage.SetStreamSetup(c.failing, [](fake_host::FakeStream& stream) {
      stream.FailWith(fake_host::FakeStream::Op::kRead, tova::eUnexpected);
    });
    auto loader = Create(reading.host.locator.AsPrimary());
    EXPECT_EQ(Query<IStorageObjectState>(loader)->SetStorage(&reading.storage),
              tova::eExceptionHasNoResultCode);
    EXPECT_TRUE(reading.host.tracer.Contains("IoAdapter: could not read!"));
    const std::vector<fake_host::FakeStream*> streams = reading.storage.Streams();
    ASSERT_EQ(streams.size(), 3u);
    std::vector<bool> read;
    for (fake_host::FakeStream* stream : streams) {
      read.push_back(stream->Calls(fake_host::FakeStream::Op::kRead) > 0);
    }
    EXPECT_EQ(read, c.read);
    loader.reset();
    EXPECT_TRUE(reading.Balanced());
  }
  factory.reset();
  storageState.reset();
  EXPECT_TRUE(host.Balanced());
}

TEST(SessionFactoryTest, UpdateStates) {
  LoadingHost host;
  auto factory = Create(host.host.locator.AsPrimary());
  SessionFactory* impl = SessionFactoryTestPeer::Impl(factory.get());
  auto storageState = Query<IStorageObjectState>(factory);
  auto update = Query<IStorageUpdateDelegate>(factory);
  JournalInfo journal = Journal({u"other.dat", u"mardel_hash.dat"});
  JournalInfo unrelated = Journal({u"other.dat", u"MARDEL_RULE.DAT", u"mardel_rule.dat "});

  // Each step loads the set named by `set` (when it loads) and leaves (current, pending).
  enum class Op { kSetStorage, kVerify, kVerifyUnrelated, kHandle, kRollback };
  struct Step {
    Op op;
    const char* set;
    const char* current;
    const char* pending;
  };
  const Step steps[] = {
      {Op::kHandle, "", "-", "-"},      {Op::kVerify, "a", "-", "a"},
      {Op::kHandle, "", "a", "-"},      {Op::kHandle, "", "a", "-"},
      {Op::kVerify, "b", "a", "b"},     {Op::kVerifyUnrelated, "c", "a", "b"},
      {Op::kSetStorage, "c", "c", "b"}, {Op::kVerify, "d", "c", "d"},
      {Op::kRollback, "", "c", "-"},    {Op::kSetStorage, "e", "e", "-"},
      {Op::kVerify, "f", "e", "f"},     {Op::kHandle, "", "f", "-"},
      {Op::kRollback, "", "f", "-"},    {Op::kVerify, "g", "f", "g"},
      {Op::kRollback, "", "f", "-"},
  };
  // Start from "pending only" too: rollback empties it.
  {
    LoadingHost other;
    PutSet(other.storage, BuildSet("p"));
    auto second = Create(other.host.locator.AsPrimary());
    SessionFactory* secondImpl = SessionFactoryTestPeer::Impl(second.get());
    ASSERT_EQ(Query<IStorageUpdateDelegate>(second)->VerifyUpdate(&other.storage, &journal),
              tova::sOk);
    ASSERT_EQ(Query<IStorageObjectState>(second)->SetStorage(&other.storage), tova::sOk);
    EXPECT_EQ(SessionFactoryTestPeer::PendingCommit(secondImpl), "p");
    EXPECT_EQ(SessionFactoryTestPeer::CurrentCommit(secondImpl), "p");
    ASSERT_EQ(Query<IStorageUpdateDelegate>(second)->RollbackUpdate(), tova::sOk);
    EXPECT_EQ(SessionFactoryTestPeer::PendingCommit(secondImpl), "-");
  }
  for (const Step& step : steps) {
    SCOPED_TRACE(std::string(step.set) + " -> " + step.current + "/" + step.pending);
    if (*step.set != '\0') PutSet(host.storage, BuildSet(step.set));
    switch (step.op) {
      case Op::kSetStorage:
        EXPECT_EQ(storageState->SetStorage(&host.storage), tova::sOk);
        break;
      case Op::kVerify:
        EXPECT_EQ(update->VerifyUpdate(&host.storage, &journal), tova::sOk);
        break;
      case Op::kVerifyUnrelated:
        EXPECT_EQ(update->VerifyUpdate(&host.storage, &unrelated), tova::sOk);
        break;
      case Op::kHandle:
        EXPECT_EQ(update->HandleUpdate(nullptr, nullptr), tova::sOk);
        break;
      case Op::kRollback:
        EXPECT_EQ(update->RollbackUpdate(), tova::sOk);
        break;
    }
    EXPECT_EQ(SessionFactoryTestPeer::CurrentCommit(impl), step.current);
    EXPECT_EQ(SessionFactoryTestPeer::PendingCommit(impl), step.pending);
  }
  EXPECT_TRUE(HasLine(host.host.tracer, 700, "Updated files not found, skipping update"));
  EXPECT_TRUE(HasLine(host.host.tracer, 700, "Handling skipped update"));
  for (const char* name : {"mardel: VerifyUpdate", "mardel: HandleUpdate", "mardel: RollbackUpdate",
                           "mardel: SetStorage"}) {
    EXPECT_TRUE(HasLine(host.host.tracer, 800, name)) << name;
  }
  auto objectState = Query<app_core::service_manager::IObjectState>(factory);
  EXPECT_EQ(objectState->Verify(nullptr), tova::sOk);
  EXPECT_EQ(objectState->Init(nullptr), tova::sOk);
  EXPECT_TRUE(HasLine(host.host.tracer, 800, "mardel: Verify"));
  EXPECT_TRUE(HasLine(host.host.tracer, 800, "mardel: Init"));
  objectState.reset();
  update.reset();
  storageState.reset();
  factory.reset();
  EXPECT_TRUE(host.Balanced());
}

TEST(SessionFactoryTest, BadFilesFailWithTheirCodeAndKeepTheEngines) {
  const database_builder::DatabaseSet good = BuildSet("good");
  struct Case {
    const char* name;
    const char16_t* file;
    std::optional<std::string> bytes;  // none: the file is gone from the storage
    tova::result_code_t code;
  };
  const Case cases[] = {
      {"the journal's file missing", u"mardel_data.dat", std::nullopt, tova::eBasesCorrupted},
      {"truncated data", u"mardel_data.dat", good.data.substr(0, good.data.size() - 3),
       tova::eExceptionHasNoResultCode},
      {"truncated hash", u"mardel_hash.dat", good.hash.substr(0, 10),
       tova::eExceptionHasNoResultCode},
      {"bad JSON", u"mardel_rule.dat", "{\"rules\": [", tova::eExceptionHasNoResultCode},
      {"empty rule file", u"mardel_rule.dat", "", tova::eExceptionHasNoResultCode},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadingHost host;
    auto factory = Create(host.host.locator.AsPrimary());
    SessionFactory* impl = SessionFactoryTestPeer::Impl(factory.get());
    JournalInfo journal = Journal({u"mardel_data.dat"});
    PutSet(host.storage, good);
    ASSERT_EQ(Query<IStorageObjectState>(factory)->SetStorage(&host.storage), tova::sOk);
    ASSERT_EQ(Query<IStorageUpdateDelegate>(factory)->VerifyUpdate(&host.storage, &journal),
              tova::sOk);
    if (c.bytes) {
      host.storage.Put(c.file, *c.bytes);
    } else {
      host.storage.Remove(c.file);
    }
    EXPECT_EQ(Query<IStorageObjectState>(factory)->SetStorage(&host.storage), c.code);
    EXPECT_EQ(Query<IStorageUpdateDelegate>(factory)->VerifyUpdate(&host.storage, &journal),
              c.code);
    EXPECT_EQ(SessionFactoryTestPeer::CurrentCommit(impl), "good");
    EXPECT_EQ(SessionFactoryTestPeer::PendingCommit(impl), "good");
    factory.reset();
    EXPECT_TRUE(host.Balanced());
  }

  // Streams that deliver one byte per read, or fail a stream call, while loading.
  struct StreamCase {
    const char* name;
    std::function<void(fake_host::FakeStream&)> setup;
    tova::result_code_t code;
    const char* text;
  };
  const StreamCase streamCases[] = {
      {"one byte per read", [](fake_host::FakeStream& s) { s.SetReadLimit(1); }, tova::sOk, ""},
      {"zero reads", [](fake_host::FakeStream& s) { s.SetZeroReads(true); },
       tova::eExceptionHasNoResultCode, "IoAdapter: could not read!"},
      {"size fails",
       [](fake_host::FakeStream& s) {
         s.FailWith(fake_host::FakeStream::Op::kGetSize, tova::eUnexpected);
       },
       tova::eExceptionHasNoResultCode, "IoAdapter: could not get size!"},
  };
  for (const StreamCase& c : streamCases) {
    SCOPED_TRACE(c.name);
    LoadingHost host;
    PutSet(host.storage, good);
    host.storage.SetStreamSetup(u"", c.setup);
    auto factory = Create(host.host.locator.AsPrimary());
    EXPECT_EQ(Query<IStorageObjectState>(factory)->SetStorage(&host.storage), c.code);
    EXPECT_TRUE(host.host.tracer.Contains(c.text));
    EXPECT_EQ(SessionFactoryTestPeer::CurrentCommit(SessionFactoryTestPeer::Impl(factory.get())),
              c.code == tova::sOk ? "good" : "-");
    factory.reset();
    EXPECT_TRUE(host.Balanced());
  }
}

// An engine session that finds nothing.
class CleanEngineSession : public phishing::IMardelSession {
 public:
  phishing::CheckResult Check(const std::shared_ptr<web_analysis::WebDataExtractor>&,
                              uint32_t) override {
    return phishing::CheckResult();
  }
};

// An engine that records what it is asked.
class RecordingEngine : public phishing::IMardelSessionFactory {
 public:
  std::unique_ptr<phishing::IMardelSession> CreateSession(
      const std::shared_ptr<phishing::p2p::IP2PSender>& sender) override {
    senders.push_back(sender);
    return std::make_unique<CleanEngineSession>();
  }
  const phishing::DatabaseInfo& GetDatabaseInfo() const override { return info; }
  bool MatchBuiltin(const std::string& name,
                    const std::shared_ptr<web_analysis::WebDataExtractor>&) override {
    asked.push_back(name);
    return true;
  }

  phishing::DatabaseInfo info;
  std::vector<std::shared_ptr<phishing::p2p::IP2PSender>> senders;
  std::vector<std::string> asked;
};

TEST(SessionFactoryTest, CheckFeatureAsksTheCurrentEngine) {
  LoadingHost host;
  PutSet(host.storage, BuildSet("one", "bank.example"));
  auto factory = Create(host.host.locator.AsPrimary());
  ASSERT_EQ(Query<IStorageObjectState>(factory)->SetStorage(&host.storage), tova::sOk);
  auto checker = Query<detail::IFeatureChecker>(factory);
  struct Case {
    const char* url;
    detail::CheckedFeature feature;
    bool matched;
  };
  const Case cases[] = {{"https://www.bank.example/login", detail::TrustedDomain, true},
                        {"https://evil.example/", detail::TrustedDomain, false},
                        {"https://www.bank.example/", detail::SkipTrustedDomain, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    bool matched = !c.matched;
    EXPECT_EQ(checker->CheckFeature(c.url, c.feature, &matched), tova::sOk);
    EXPECT_EQ(matched, c.matched);
  }

  // A feature without a builtin match, and a null URL, fail before the engine is asked.
  auto engine = std::make_shared<RecordingEngine>();
  SessionFactoryTestPeer::SetCurrent(SessionFactoryTestPeer::Impl(factory.get()), engine);
  bool matched = false;
  EXPECT_EQ(
      checker->CheckFeature("https://a.example/", static_cast<detail::CheckedFeature>(3), &matched),
      tova::eExceptionHasNoResultCode);
  EXPECT_TRUE(host.host.tracer.Contains("Match has not builtin name: matchNotSet"));
  EXPECT_EQ(checker->CheckFeature(nullptr, detail::TrustedUrl, &matched),
            tova::eExceptionHasNoResultCode);
  EXPECT_FALSE(matched);
  EXPECT_TRUE(engine->asked.empty());
  EXPECT_EQ(checker->CheckFeature("https://a.example/", detail::TrustedUrl, &matched), tova::sOk);
  EXPECT_EQ(engine->asked, std::vector<std::string>({"matchTrustedUrl"}));
  checker.reset();
  factory.reset();
  EXPECT_TRUE(host.Balanced());
}

TEST(SessionFactoryTest, OnlyTrafficSessionsGetTheSharedSender) {
  fake_host::FakeHost host;
  fake_host::FakeP2PChannel channel;
  host.locator.Register(qarn::IP2PSenderAsync::IID, channel.AsPrimary());
  auto factory = Create(host.locator.AsPrimary());
  SessionFactory* impl = SessionFactoryTestPeer::Impl(factory.get());
  auto engine = std::make_shared<RecordingEngine>();
  SessionFactoryTestPeer::SetCurrent(impl, engine);
  tova::ObjectPtr<IHtmlSession> sessions[5];
  const char* url = "https://a.example/";
  EXPECT_EQ(Query<ISessionFactory>(factory)->CreateSession(url, sessions[0].put()), tova::sOk);
  EXPECT_EQ(
      Query<ISessionFactory2>(factory)->CreateSession(url, nullptr, nullptr, sessions[1].put()),
      tova::sOk);
  EXPECT_EQ(factory->CreateSession(url, nullptr, nullptr, false, sessions[2].put()), tova::sOk);
  EXPECT_EQ(factory->CreateSession(url, nullptr, nullptr, true, sessions[3].put()), tova::sOk);
  EXPECT_EQ(factory->CreateSession(url, nullptr, nullptr, true, sessions[4].put()), tova::sOk);
  for (const auto& session : sessions) EXPECT_TRUE(session);
  // A null URL is refused by the session.
  tova::ObjectPtr<IHtmlSession> none;
  EXPECT_EQ(factory->CreateSession(nullptr, nullptr, nullptr, true, none.put()),
            tova::eExceptionHasNoResultCode);
  EXPECT_FALSE(none);
  EXPECT_TRUE(
      HasLine(host.tracer, 700, "mardel: CreateSessionImpl: creating session for url (null)"));
  ASSERT_EQ(engine->senders.size(), 6u);
  const auto& shared = SessionFactoryTestPeer::SharedSender(impl);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NE(engine->senders[i], shared);
    for (size_t j = 0; j < i; ++j) EXPECT_NE(engine->senders[i], engine->senders[j]);
  }
  EXPECT_EQ(engine->senders[3], shared);
  EXPECT_EQ(engine->senders[4], shared);
  engine->senders.clear();
  for (auto& session : sessions) session.reset();
  SessionFactoryTestPeer::SetCurrent(impl, nullptr);
  factory.reset();
  EXPECT_EQ(channel.RefCount(), 0);
  EXPECT_TRUE(host.Balanced());
}

// A session keeps answering from the database set it was made with.
TEST(SessionFactoryTest, SessionsKeepTheirDatabaseSet) {
  LoadingHost host;
  fake_host::FakeHttpMessageHeader header;
  header.Add("Content-Type", "text/html");
  auto factory = Create(host.host.locator.AsPrimary());
  auto storageState = Query<IStorageObjectState>(factory);
  PutSet(host.storage, BuildSet("a", "bank.example", "alpha words"));
  ASSERT_EQ(storageState->SetStorage(&host.storage), tova::sOk);
  tova::ObjectPtr<IHtmlSession> first;
  ASSERT_EQ(factory->CreateSession("https://evil.example/", &header, nullptr, true, first.put()),
            tova::sOk);
  PutSet(host.storage, BuildSet("b", "bank.example", "beta words"));
  ASSERT_EQ(storageState->SetStorage(&host.storage), tova::sOk);
  tova::ObjectPtr<IHtmlSession> second;
  ASSERT_EQ(factory->CreateSession("https://evil.example/", &header, nullptr, true, second.put()),
            tova::sOk);
  storageState.reset();
  factory.reset();  // the sessions outlive the factory

  const std::string body = "<html><body><p>alpha words</p></body></html>";
  uf_heuristic::HtmlChunk chunk;
  chunk.begin = reinterpret_cast<const uint8_t*>(body.data());
  chunk.end = chunk.begin + body.size();
  for (auto* session : {&first, &second}) {
    ASSERT_EQ((*session)->AddHtmlChunk(chunk), tova::sOk);
  }
  HtmlSessionVerdict verdict;
  ASSERT_EQ(first->GetVerdict(&verdict), tova::sOk);
  EXPECT_TRUE(verdict.phishingDetected);
  ASSERT_EQ(second->GetVerdict(&verdict), tova::sOk);
  EXPECT_FALSE(verdict.phishingDetected);
  first.reset();
  second.reset();
  EXPECT_EQ(header.RefCount(), 0);
  EXPECT_TRUE(host.Balanced());
}

}  // namespace
}  // namespace testing
}  // namespace mardel
}  // namespace ostrel
