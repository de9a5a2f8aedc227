/*
 * Implements the service object that hands out sessions and factories, passes database updates on
 * and can be replaced by a newer instance while in use. SetStorage creates the session factory,
 * and the update calls go through that factory to its storage delegate. For a hand-over, Verify on
 * the new instance remembers the previous one and Init tells that one to forward here; the
 * previous one then drops its own session factory. m_mutex guards the next instance and the
 * session factory, which methods copy out under the lock and use after it.
 */
#include "source/component/service/anti_phishing_service_impl.h"

#include <string_view>
#include <utility>

#include "source/component/require_service.h"
#include "source/component/service/create_session_factory.h"
#include "source/component/service/forwarding_hop.h"
#include "source/component/service/nop_sessions.h"
#include "source/component/service/trace_line.h"
#include "tova/object/object_impl.h"
#include "tova/rtl/error_handling/get_interface_exception.h"
#include "tova/rtl/error_handling/manage_exception.h"
#include "tova/rtl/objclient.h"
#include "tova/rtl/result_codes.h"
#include "tova/trace/trace_check.h"
#include "tova/trace/trace_record.h"

namespace ostrel {
namespace mardel {

namespace {

using app_core::service_manager::IStorage;
using app_core::service_manager::IStorageObjectState;
using app_core::service_manager::IStorageUpdateDelegate;
using app_core::service_manager::JournalEntry;
using app_core::service_manager::JournalInfo;
using tova::trace::kLevelCall;
using tova::trace::kLevelDetail;
using tova::trace::kLevelWarning;

constexpr char kSourceFile[] = "source/component/service/anti_phishing_service_impl";
constexpr char kResultCheck[] = "TOVA_SUCCEEDED(_result)";

// The identity of `object` (its IObject), or null; no reference is kept.
tova::IObject* IdentityOf(tova::IObject* object) {
  // Pointers to two interfaces of one object can differ, so objects are compared by the pointer
  // that QueryInterface gives for IObject.
  void* identity = nullptr;
  if (object->QueryInterface(tova::IObject::IID, &identity) < 0 || identity == nullptr) {
    return nullptr;
  }
  // The caller's own reference keeps the object alive; the result is meant for comparing, not for
  // keeping.
  static_cast<tova::IObject*>(identity)->Release();
  return static_cast<tova::IObject*>(identity);
}

constexpr std::u16string_view kDatabaseFiles[] = {u"mardel_rule.dat", u"mardel_hash.dat",
                                                  u"mardel_data.dat"};

// The whole name must match, case included: "mardel_hash.dat" counts, while "MARDEL_HASH.DAT" or a
// name with a folder in front does not.
bool NamesDatabaseFile(const JournalEntry& entry) {
  const std::u16string_view name(entry.fileName.data(), entry.fileName.size());
  for (std::u16string_view file : kDatabaseFiles) {
    if (name == file) return true;
  }
  return false;
}

}  // namespace

// One failed-check line on the service's tracer, at the line of the check.
#define TRACE_CHECK_FAILED(expression, extra) \
  tova::trace::TraceCheckFailed(GetTracer(), {kSourceFile, __LINE__, expression, "bool"}, extra)
#define TRACE_RESULT_FAILED(expression, code, extra) \
  tova::trace::TraceCheckResultFailed(               \
      GetTracer(), {kSourceFile, __LINE__, expression, kResultCheck}, code, extra)

AntiPhishingService::AntiPhishingService(tova::IServiceLocator* locator)
    : tova::ObjectRootEx<tova::LocatorServiceStrategy>(locator) {
  // RequireService does not return, so past these two checks both services are present. When it
  // throws, this class's destructor does not run; the base and the members already built clean up
  // after themselves.
  if (GetAllocator() == nullptr) RequireService<tova::IAllocator>(locator, kSourceFile);
  if (GetTracer() == nullptr) RequireService<tova::ITracer>(locator, kSourceFile);
  TraceLine(GetTracer(), kLevelDetail) << "AntiPhishingService";
}

// The session factory and the next instance are swapped out under the mutex and released after
// it. Order: session factory, whitelist cache (emptied under its own mutex), previous and next
// instance; the object root then releases its services.
AntiPhishingService::~AntiPhishingService() {
  // Declared outside the locked block because a last release runs another object's teardown, which
  // may take locks of its own.
  tova::ObjectPtr<ISessionFactory3> sessionFactory;
  tova::ObjectPtr<uf_heuristic::IAntiPhishingService> next;
  {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    std::swap(m_sessionFactory, sessionFactory);
    std::swap(m_nextInstance, next);
  }
  sessionFactory.reset();
  m_whitelistCache.Clear();
  m_prevInstance.reset();
  next.reset();
}

// Returns a counted copy, so the instance stays alive for the caller even if SetNextInstance
// replaces it in the meantime.
tova::ObjectPtr<uf_heuristic::IAntiPhishingService> AntiPhishingService::NextInstance() {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  return m_nextInstance;
}

// Empty until SetStorage has stored a factory, and again after SetNextInstance has dropped it;
// callers must test the result.
tova::ObjectPtr<ISessionFactory3> AntiPhishingService::SessionFactory() {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  return m_sessionFactory;
}

bool AntiPhishingService::IsThisObject(tova::IObject* object) {
  return IdentityOf(object) == PrimaryObject();
}

// Follows the chain of newer instances from this one. With A forwarding to B and B to C, asking A
// about C compares B first, then C, and gives true. The hop limit ends the walk even if the chain
// is already a loop.
bool AntiPhishingService::IsNewerInstance(tova::IObject* object) {
  tova::IObject* identity = IdentityOf(object);
  if (identity == nullptr) return false;
  tova::ObjectPtr<uf_heuristic::IAntiPhishingService> next = NextInstance();
  for (int hop = 0; next && hop < kMaxForwardingHops; ++hop) {
    if (IdentityOf(next.get()) == identity) return true;
    // Only instances of this module tell their own newer instance.
    auto* newer = dynamic_cast<AntiPhishingService*>(next.get());
    if (newer == nullptr) break;
    // The right side is evaluated while `next` still holds the instance that `newer` points to;
    // only then is that reference given up. Each step locks just the mutex of the instance it
    // asks, and not two at once.
    next = newer->NextInstance();
  }
  return false;
}

// The common refusal of the forwarding methods; the trace names the line in here, whichever method
// refused.
tova::result_code_t AntiPhishingService::RefuseForwarding() {
  TRACE_CHECK_FAILED("forwardingHops <= kMaxForwardingHops",
                     "Too many newer instances, or a loop among them");
  return tova::eUnexpected;
}

void AntiPhishingService::TraceRedirect(const void* next) {
  TraceLine(GetTracer(), kLevelDetail)
      << "Redirecting to a newer instance (" << Address{next} << ")";
}

// True means the question is settled, by the newer instance or by a refusal, and *result is set.
// False means there is no newer instance: *result is untouched and the caller has to answer
// itself.
bool AntiPhishingService::ForwardQuestion(
    tova::result_code_t (uf_heuristic::IAntiPhishingService::*question)(const char*, bool*),
    const char* text, bool* isWhite, tova::result_code_t* result) {
  tova::ObjectPtr<uf_heuristic::IAntiPhishingService> next = NextInstance();
  if (!next) return false;
  // Stays in scope until the forwarded call has returned, so in a chain of nested forwards the
  // hops of all the instances are open together at the deepest point.
  ForwardingHop hop;
  if (hop.TooMany()) {
    *result = RefuseForwarding();
    return true;
  }
  TraceRedirect(next.get());
  *result = (next.get()->*question)(text, isWhite);
  return true;
}

tova::result_code_t AntiPhishingService::GetNextInstance(tova::iid_t iid, void** instance) {
  if (instance == nullptr) return tova::eInvalidArgument;
  *instance = nullptr;
  tova::ObjectPtr<uf_heuristic::IAntiPhishingService> next = NextInstance();
  // Having no newer instance is not an error: the caller gets sFalse and a null pointer.
  if (!next) return tova::sFalse;
  tova::result_code_t result = next->QueryInterface(iid, instance);
  if (result < 0) {
    TRACE_RESULT_FAILED("tova::QueryInterface(next, instance)", result, nullptr);
    return result;
  }
  // Any non-negative query result becomes sOk, so that sFalse from this method can only mean that
  // there is no newer instance.
  return tova::sOk;
}

// Made right here even when a newer instance exists, and without needing a session factory.
tova::result_code_t AntiPhishingService::CreateNopSession(uf_heuristic::IHttpSession** session) {
  if (session == nullptr) return tova::eInvalidArgument;
  TraceLine(GetTracer(), kLevelCall) << "Creating Nop Session";
  *session = tova::MakeObject<NopHttpSessionMardel>(GetTracer())->Primary();
  return tova::sOk;
}

// Session factories.

template <typename Factory>
tova::result_code_t AntiPhishingService::HandOutFactory(
    Factory** factory,
    tova::result_code_t (uf_heuristic::IAntiPhishingService::*forward)(Factory**), int32_t line,
    const char* expression) {
  try {
    if (factory == nullptr) {
      // Line and expression come from the public getter, so the trace names that getter's
      // parameter and not this shared template.
      tova::trace::TraceCheckFailed(GetTracer(), {kSourceFile, line, expression, "bool"});
      return tova::eInvalidArgument;
    }
    // With a newer instance, the same getter is called on that one, and so on down the chain.
    // Without one, this object itself is the factory, and the caller receives a new reference on
    // it.
    tova::ObjectPtr<uf_heuristic::IAntiPhishingService> next = NextInstance();
    if (next) {
      ForwardingHop hop;
      if (hop.TooMany()) return RefuseForwarding();
      TraceRedirect(next.get());
      return (next.get()->*forward)(factory);
    }
    *factory = As<Factory>();
    (*factory)->AddRef();
    return tova::sOk;
  } catch (...) {
    // Exceptions must not cross the interface to the host; they are turned into a result code
    // here, as in the other methods with a catch-all.
    return tova::ManageException(GetTracer(), nullptr);
  }
}

tova::result_code_t AntiPhishingService::GetHttpSessionFactory(
    uf_heuristic::IHttpSessionFactory** httpSessionFactory) {
  return HandOutFactory(httpSessionFactory,
                        &uf_heuristic::IAntiPhishingService::GetHttpSessionFactory, __LINE__,
                        "!!httpSessionFactory");
}

tova::result_code_t AntiPhishingService::GetMailSessionFactory(
    uf_heuristic::IMailSessionFactory** mailSessionFactory) {
  return HandOutFactory(mailSessionFactory,
                        &uf_heuristic::IAntiPhishingService::GetMailSessionFactory, __LINE__,
                        "!!mailSessionFactory");
}

tova::result_code_t AntiPhishingService::CreateMailSession(void* /*reserved*/,
                                                           uf_heuristic::IMailSession** session) {
  // The reserved argument has no influence; both overloads give the same session.
  return CreateMailSession(session);
}

tova::result_code_t AntiPhishingService::CreateMailSession(uf_heuristic::IMailSession** session) {
  try {
    if (session == nullptr) {
      TRACE_CHECK_FAILED("!!session", nullptr);
      return tova::eInvalidArgument;
    }
    tova::ObjectPtr<uf_heuristic::IAntiPhishingService> next = NextInstance();
    // On its own this instance has only the do-nothing mail session to offer; any other kind must
    // come from a newer instance.
    if (!next) {
      *session = tova::MakeObject<NopMailSessionMardel>(GetTracer())->Primary();
      return tova::sOk;
    }
    ForwardingHop hop;
    if (hop.TooMany()) return RefuseForwarding();
    TraceRedirect(next.get());
    // The newer instance is known only by its service interface, so the mail interface has to be
    // queried and may be absent.
    tova::ObjectPtr<uf_heuristic::IMailSessionFactory2> nextMailSession;
    tova::result_code_t result =
        next->QueryInterface(uf_heuristic::IMailSessionFactory2::IID, nextMailSession.put_void());
    if (result < 0) {
      TRACE_RESULT_FAILED("next.QueryInterface(nextMailSession.Ref())", result, nullptr);
      return result;
    }
    return nextMailSession->CreateMailSession(session);
  } catch (...) {
    return tova::ManageException(GetTracer(), nullptr);
  }
}

// Storage.

tova::result_code_t AntiPhishingService::SetStorage(IStorage* storage) {
  try {
    TraceLine(GetTracer(), kLevelDetail) << "SetStorage(" << Address{storage} << ")";
    if (storage == nullptr) {
      TRACE_CHECK_FAILED("!!storage", nullptr);
      return tova::eInvalidArgument;
    }
    // An early test that avoids building a factory for nothing; it does not decide, since the lock
    // is released again before the factory is built.
    if (SessionFactory()) {
      TRACE_CHECK_FAILED("!m_sessionFactory", nullptr);
      return tova::eUnexpected;
    }
    // Built without holding the mutex, so two threads may each get here with a factory of their
    // own.
    tova::ObjectPtr<ISessionFactory3> factory =
        tova::ObjectPtr<ISessionFactory3>::Adopt(CreateSessionFactory(GetServiceLocator()));
    if (!factory) {
      TRACE_CHECK_FAILED("!!m_sessionFactory", nullptr);
      return tova::eUnexpected;
    }
    bool stored = false;
    {
      std::lock_guard<std::recursive_mutex> lock(m_mutex);
      // This test under the lock decides. If two threads both passed the early test, the first
      // stores its factory; the second finds the member set, leaves `stored` false and returns
      // eUnexpected.
      if (!m_sessionFactory) {
        m_sessionFactory = factory;
        stored = true;
      }
    }
    if (!stored) {  // another SetStorage got there first; ours is released unused
      TRACE_CHECK_FAILED("!m_sessionFactory", nullptr);
      return tova::eUnexpected;
    }
    // From here on the local reference is used, so the factory stays alive even if SetNextInstance
    // drops the member meanwhile.
    tova::ObjectPtr<IStorageObjectState> storageSetter;
    tova::result_code_t result =
        factory->QueryInterface(IStorageObjectState::IID, storageSetter.put_void());
    if (result < 0) {
      TRACE_RESULT_FAILED("m_sessionFactory.QueryInterface(storageSetter.Ref())", result,
                          "Unable to get its storage iface");
      return result;
    }
    result = storageSetter->SetStorage(storage);
    if (result < 0) {
      TRACE_RESULT_FAILED("storageSetter->SetStorage(storage)", result,
                          "Storage is set unsuccessfully)");
      return result;
    }
    return tova::sOk;
  } catch (...) {
    return tova::ManageException(GetTracer(), nullptr);
  }
}

// Updates.

tova::result_code_t AntiPhishingService::GetUpdateDelegate(
    ISessionFactory3* factory, tova::ObjectPtr<IStorageUpdateDelegate>& delegate) {
  // The delegate is another interface of the factory object itself. A failure is traced here, so
  // callers just return the code.
  tova::result_code_t result =
      factory->QueryInterface(IStorageUpdateDelegate::IID, delegate.put_void());
  if (result < 0) {
    TRACE_RESULT_FAILED("m_sessionFactory.QueryInterface(storageSetter.Ref())", result,
                        "mardel update is disabled (unable to get its storage iface)");
  }
  return result;
}

tova::result_code_t AntiPhishingService::VerifyUpdate(IStorage* storage, JournalInfo* journal) {
  try {
    TraceLine(GetTracer(), kLevelDetail) << "VerifyUpdate(" << Address{storage} << "):";
    if (storage == nullptr) {
      TRACE_CHECK_FAILED("!!storage", nullptr);
      return tova::eInvalidArgument;
    }
    if (journal == nullptr) {
      TRACE_CHECK_FAILED("!!journal", nullptr);
      return tova::eInvalidArgument;
    }
    // Becomes true at the first database file and stays true. For "a.dat", "mardel_hash.dat",
    // "b.dat" it goes false, true, true; the loop still runs to the end so that every entry is
    // traced.
    bool needUpdate = false;
    for (const JournalEntry& entry : journal->entries) {
      TraceLine(GetTracer(), kLevelDetail)
          << entry.fileName << " : " << static_cast<uint64_t>(entry.checkType);
      needUpdate = needUpdate || NamesDatabaseFile(entry);
    }
    TraceLine(GetTracer(), kLevelCall) << "need update mardel = " << Digit{needUpdate};
    // An update that touches none of the database files is accepted before the factory is looked
    // at, so this path also works when no storage has been set.
    if (!needUpdate) {
      TraceLine(GetTracer(), kLevelCall)
          << "Skipping mardel update due to absent DatabaseFiles or inactive module";
      return tova::sOk;
    }
    // From this point a factory is required: an update with database files fails with eUnexpected
    // when SetStorage has not stored one or a hand-over has dropped it.
    tova::ObjectPtr<ISessionFactory3> factory = SessionFactory();
    if (!factory) {
      TRACE_CHECK_FAILED("!!m_sessionFactory",
                         "Broken invariant: on mardel module manual load factory MUST be not null");
      return tova::eUnexpected;
    }
    tova::ObjectPtr<IStorageUpdateDelegate> storageSetter;
    tova::result_code_t result = GetUpdateDelegate(factory.get(), storageSetter);
    if (result < 0) return result;
    result = storageSetter->VerifyUpdate(storage, journal);
    if (result < 0) {
      TRACE_RESULT_FAILED("storageSetter->VerifyUpdate(storage, journalInfo)", result,
                          "mardel VerifyUpdate() issue");
      return result;
    }
    return tova::sOk;
  } catch (...) {
    return tova::ManageException(GetTracer(), nullptr);
  }
}

tova::result_code_t AntiPhishingService::HandleUpdate(IStorage* storage, JournalInfo* journal) {
  try {
    TraceLine(GetTracer(), kLevelDetail) << "HandleUpdate(" << Address{storage} << ")";
    if (storage == nullptr) {
      TRACE_CHECK_FAILED("!!storage", nullptr);
      return tova::eInvalidArgument;
    }
    // The counted copy keeps the factory alive through the whole update, even if a hand-over drops
    // the member on another thread.
    tova::ObjectPtr<ISessionFactory3> factory = SessionFactory();
    if (!factory) {
      TRACE_CHECK_FAILED("!!m_sessionFactory", nullptr);
      return tova::eUnexpected;
    }
    tova::ObjectPtr<IStorageUpdateDelegate> storageSetter;
    tova::result_code_t result = GetUpdateDelegate(factory.get(), storageSetter);
    if (result < 0) return result;
    result = storageSetter->HandleUpdate(storage, journal);
    if (result < 0) {
      TRACE_RESULT_FAILED("storageSetter->HandleUpdate(storage, journalInfo)", result,
                          "mardel HandleUpdate() issue");
      return result;
    }
    // Entries cached before the update may not fit the new databases. The cache is emptied only
    // after the delegate has succeeded; a failed update returns earlier and keeps it.
    m_whitelistCache.Clear();
    return tova::sOk;
  } catch (...) {
    return tova::ManageException(GetTracer(), nullptr);
  }
}

tova::result_code_t AntiPhishingService::RollbackUpdate() {
  try {
    TraceLine(GetTracer(), kLevelDetail) << "RollbackUpdate";
    tova::ObjectPtr<ISessionFactory3> factory = SessionFactory();
    if (!factory) {
      TRACE_CHECK_FAILED("!!m_sessionFactory", nullptr);
      return tova::eUnexpected;
    }
    tova::ObjectPtr<IStorageUpdateDelegate> storageSetter;
    tova::result_code_t result = GetUpdateDelegate(factory.get(), storageSetter);
    if (result < 0) return result;
    // No storage or journal is passed on, so what to go back to is up to the delegate.
    result = storageSetter->RollbackUpdate();
    if (result < 0) {
      TRACE_RESULT_FAILED("storageSetter->RollbackUpdate()", result,
                          "mardel RollbackUpdate() issue");
      return result;
    }
    return tova::sOk;
  } catch (...) {
    return tova::ManageException(GetTracer(), nullptr);
  }
}

// Hand-over between instances.

tova::result_code_t AntiPhishingService::Verify(tova::IObject* previousInstance) {
  try {
    TraceLine(GetTracer(), kLevelDetail) << "Verify(" << Address{previousInstance} << ")";
    // A null previous instance means there is nothing to take over; m_prevInstance is left alone
    // and the call succeeds.
    if (previousInstance == nullptr) return tova::sOk;
    // One hand-over at a time: a second Verify before Init would overwrite the instance still
    // waiting to be redirected.
    if (m_prevInstance) {
      TRACE_CHECK_FAILED("!m_prevInstance", nullptr);
      return tova::eUnexpected;
    }
    // Forwarding to itself would never end.
    if (IsThisObject(previousInstance)) {
      TRACE_CHECK_FAILED("previousInstance != this", nullptr);
      return tova::eInvalidArgument;
    }
    // Nor would forwarding along a loop: this instance already forwards to that one.
    if (IsNewerInstance(previousInstance)) {
      // Suppose A already forwards to B and A is now asked to verify B. Init would then make B
      // forward to A, and a question would go round from A to B and back until the hop limit.
      TRACE_CHECK_FAILED("!IsNewerInstance(previousInstance)", nullptr);
      return tova::eInvalidArgument;
    }
    tova::ObjectPtr<AntiPhishingServiceRedirector> previous;
    tova::result_code_t result =
        previousInstance->QueryInterface(AntiPhishingServiceRedirector::IID, previous.put_void());
    // A previous instance without the redirector interface is no reason to refuse. It is just not
    // remembered, Verify still returns sOk, and Init later has nothing to redirect.
    if (result >= 0) m_prevInstance = std::move(previous);
    TraceLine(GetTracer(), kLevelWarning) << "Verify(): query prev result: " << Signed{result};
    return tova::sOk;
  } catch (...) {
    return tova::ManageException(GetTracer(), nullptr);
  }
}

tova::result_code_t AntiPhishingService::Init(tova::IObject* previousInstance) {
  try {
    TraceLine(GetTracer(), kLevelDetail) << "Init(" << Address{previousInstance} << ")";
    // The argument is only tested for null; the instance that gets redirected is the one Verify
    // stored. Without a Verify that stored one, Init does nothing and succeeds.
    if (previousInstance == nullptr || !m_prevInstance) return tova::sOk;
    // Moved out before the call, so the member is already empty while the previous instance runs
    // its code. After a failure it stays empty, and Verify must run again before Init can do
    // anything.
    tova::ObjectPtr<AntiPhishingServiceRedirector> temp = std::move(m_prevInstance);
    // The older instance now holds this one, and once `temp` is gone this one no longer holds the
    // older, so the two do not keep each other alive.
    tova::result_code_t result = temp->SetNextInstance(As<uf_heuristic::IAntiPhishingService>());
    if (result < 0) {
      TRACE_RESULT_FAILED("temp->SetNextInstance(this)", result, nullptr);
      return result;
    }
    // Emptied above, so it can be set here only if another Verify came in during the call.
    if (m_prevInstance) {
      TRACE_CHECK_FAILED("!m_prevInstance", nullptr);
      return tova::eUnexpected;
    }
    return tova::sOk;
  } catch (...) {
    return tova::ManageException(GetTracer(), nullptr);
  }
}

tova::result_code_t AntiPhishingService::SetNextInstance(
    uf_heuristic::IAntiPhishingService* instance) {
  try {
    TraceLine(GetTracer(), kLevelDetail) << "SetNextInstance(" << Address{instance} << ")";
    if (instance == nullptr) {
      TRACE_CHECK_FAILED("!!instance", nullptr);
      return tova::eInvalidArgument;
    }
    if (IsThisObject(instance)) {
      TRACE_CHECK_FAILED("instance != this", nullptr);
      return tova::eInvalidArgument;
    }
    // Released after the lock: the replaced instance first, then the dropped session factory.
    tova::ObjectPtr<ISessionFactory3> droppedFactory;
    // Built from a plain pointer, this takes a reference of its own, unlike Adopt in SetStorage;
    // the caller keeps its reference.
    tova::ObjectPtr<uf_heuristic::IAntiPhishingService> next(instance);
    {
      // Both members change under one lock, so a thread that sees the new link no longer finds the
      // old session factory.
      std::lock_guard<std::recursive_mutex> lock(m_mutex);
      std::swap(m_nextInstance, next);
      // `droppedFactory` is empty before the swap, so the member becomes null and later updates
      // that need a factory fail here with eUnexpected. Calls already running finish on their own
      // counted copies.
      std::swap(m_sessionFactory, droppedFactory);
    }
    return tova::sOk;
  } catch (...) {
    return tova::ManageException(GetTracer(), nullptr);
  }
}

}  // namespace mardel
}  // namespace ostrel
