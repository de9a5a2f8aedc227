// The "service" command: starts two anti-phishing service instances the way the host does
// (the newer one registers with the older one through Verify and Init), opens a mail session
// through the older instance (which forwards to the newer one) and prints its answers.
// It also defines the shared pieces declared in service_instance.h.
#include <cinttypes>
#include <cstdio>
#include <string>

#include "host_api/app_core/object_state.h"
#include "host_api/uf/anti_phishing.h"
#include "tools/mardel_host/commands.h"
#include "tools/mardel_host/host_report.h"
#include "tools/mardel_host/host_services.h"
#include "tools/mardel_host/loaded_module.h"
#include "tools/mardel_host/service_instance.h"
#include "tova/rtl/result_codes.h"

namespace mardel_host {
namespace heuristic = uf::services::anti_phishing::heuristic;

// Creates module objects through the module's object factory entry point, prints the result codes
// of the steps, and runs a complete hand-over from one service instance to another. A creating
// helper passes one reference to its caller and releases the interfaces it needed on the way.
// RunService depends on its order: both instances, Verify and Init on the newer one, the mail
// session factory from the older one, then the session. The objects are released before the unload
// and balance checks, because those checks decide the exit code together with the session's
// answers.
app_core::service_manager::IObjectState* CreateService(const LoadedModule& module,
                                                       HostServices& host, const char* name,
                                                       std::ostream& out) {
  tova::IObjectFactory* factory = nullptr;
  tova::result_code_t result =
      module.get_object_factory()(&host.locator, kServiceClassId, &factory);
  // A success code without a factory is refused too, since the pointer is used right after this
  // check.
  if (TOVA_FAILED(result) || factory == nullptr) {
    out << name << ": no factory: " << Describe(result) << '\n';
    return nullptr;
  }
  void* instance = nullptr;
  // The instance is requested as IObjectState, so the untyped pointer can be cast straight back to
  // that interface on return.
  result = factory->CreateInstance(&host.locator, app_core::service_manager::IObjectState::IID,
                                   &instance);
  factory->Release();
  out << name << ": " << Describe(result) << '\n';
  return TOVA_SUCCEEDED(result) ? static_cast<app_core::service_manager::IObjectState*>(instance)
                                : nullptr;
}

// Both steps share one `result`: CreateInstance runs only when the class factory was obtained, so
// the single printed line carries the code of the step that failed, or of CreateInstance when both
// ran. The caller owns the returned reference.
ostrel::mardel::ISessionFactory3* CreateSessionFactory(const LoadedModule& module,
                                                       HostServices& host, tova::clsid_t classId,
                                                       const char* name, std::ostream& out) {
  tova::IObjectFactory* classFactory = nullptr;
  ostrel::mardel::ISessionFactory3* factory = nullptr;
  tova::result_code_t result = module.get_object_factory()(&host.locator, classId, &classFactory);
  if (TOVA_SUCCEEDED(result)) {
    result = classFactory->CreateInstance(&host.locator, ostrel::mardel::ISessionFactory3::IID,
                                          reinterpret_cast<void**>(&factory));
  }
  Release(classFactory);
  out << name << ": " << Describe(result) << '\n';
  return TOVA_SUCCEEDED(result) ? factory : nullptr;
}

// Works on any object that answers for IStorageObjectState, which is why it takes a plain IObject.
// The code returned is that of the query if it failed, otherwise that of SetStorage. `storage`
// stays owned by the caller and has to outlive the object's use of it; RunSession checks its
// reference count after releasing the service.
tova::result_code_t GiveStorage(tova::IObject* object, DirectoryStorage& storage,
                                const std::string& label, std::ostream& out) {
  app_core::service_manager::IStorageObjectState* storageState = nullptr;
  tova::result_code_t result = object->QueryInterface(
      app_core::service_manager::IStorageObjectState::IID, reinterpret_cast<void**>(&storageState));
  if (TOVA_SUCCEEDED(result)) result = storageState->SetStorage(&storage);
  Release(storageState);
  out << "SetStorage(" << label << "): " << Describe(result) << '\n';
  return result;
}

// Returns a session exactly when `*result` ends as a success, so callers may test either one. The
// caller releases the session before the service.
heuristic::IHttpSession3* CreateTrafficSession(app_core::service_manager::IObjectState* service,
                                               const std::string& url,
                                               heuristic::IHttpMessageHeader* header,
                                               heuristic::IServerCertificateChain* chain,
                                               std::ostream& out, tova::result_code_t* result) {
  heuristic::IHttpSessionFactory4* factory = nullptr;
  heuristic::IHttpSession3* session = nullptr;
  *result = service->QueryInterface(heuristic::IHttpSessionFactory4::IID,
                                    reinterpret_cast<void**>(&factory));
  if (TOVA_SUCCEEDED(*result)) {
    *result = factory->CreateSessionWithHeaders(url.c_str(), header, chain, &session);
    out << "CreateSessionWithHeaders(" << url << "): " << Describe(*result) << '\n';
  }
  Release(factory);
  // Success without a session becomes a failure here. The line printed above still shows the code
  // the call itself returned.
  if (TOVA_SUCCEEDED(*result) && session == nullptr) *result = tova::eUnexpected;
  return TOVA_SUCCEEDED(*result) ? session : nullptr;
}

void PrintVerdict(tova::result_code_t result, const heuristic::Verdict& verdict,
                  std::ostream& out) {
  // The record is printed whatever `result` says, so the code has to be read before the values.
  // The run tests search for this exact text.
  out << "  GetVerdict: " << Describe(result) << ": phishingDetected = " << verdict.phishingDetected
      << ", confirmedVerdict = " << verdict.confirmedVerdict << '\n';
}

void PrintHeuristic(tova::result_code_t result, const heuristic::Heuristic& info, std::ostream& out,
                    bool withTarget) {
  char weight[32];
  // Six fixed decimals keep the output stable for comparison: a weight of 0 prints as 0.000000. A
  // value too long for the buffer is cut, not written past its end.
  std::snprintf(weight, sizeof(weight), "%.6f", info.weight);
  // The cast makes the confidence print as a number even if its type is character-sized.
  out << "  GetHeuristicVerdictInfo: " << Describe(result)
      << ": silentVerdict = " << info.silentVerdict
      << ", confidence = " << static_cast<unsigned>(info.confidence) << ", weight = " << weight;
  // The text is built from pointer and length, so it does not depend on a terminating zero.
  if (withTarget) out << ", target = " << std::string(info.target.data(), info.target.size());
  out << ", dbstamp = " << info.dbstamp << '\n';
}

namespace {

// Feeds the session before asking for its answers. The results of AddText and AddUrl are only
// printed; the return value depends on the two verdict calls.
bool DriveMailSession(heuristic::IMailSession* session, std::ostream& out) {
  // The length counts the five letters of "hello" without the terminating zero.
  out << "  AddText: " << Describe(session->AddText("hello", 5)) << '\n';
  out << "  AddUrl: " << Describe(session->AddUrl("http://example.test/")) << '\n';
  heuristic::Verdict verdict;
  const tova::result_code_t verdictResult = session->GetVerdict(&verdict);
  PrintVerdict(verdictResult, verdict, out);
  heuristic::Heuristic info;
  const tova::result_code_t infoResult = session->GetHeuristicVerdictInfo(&info);
  PrintHeuristic(infoResult, info, out);
  return TOVA_SUCCEEDED(verdictResult) && TOVA_SUCCEEDED(infoResult);
}

}  // namespace

// Exits with kExitOk only if the hand-over, both verdict calls, the unload check and the reference
// balance all succeed. A failed step does not end the run early once the module is loaded and its
// factory entry point found, so the releases and final checks still take place.
int RunService(const CommonOptions& options, const std::vector<std::string>& args,
               std::ostream& out, std::ostream& err) {
  // Checked before the module is opened, so a usage error leaves standard output empty.
  if (!args.empty()) {
    err << "service: unexpected argument: " << args.front() << '\n';
    return kExitUsage;
  }
  // Declared before `host` and therefore destroyed after it.
  LoadedModule module;
  if (!module.Open(options.module_path)) {
    out << "load: failed: " << module.Error() << '\n';
    return kExitLoadFailed;
  }
  out << "load: ok\n";
  // CreateService calls through this pointer without checking it.
  if (module.get_object_factory() == nullptr) {
    out << "service: " << kGetObjectFactoryName << " missing\n";
    return kExitFailed;
  }
  bool complete = false;
  HostServices host(err, options.trace_level);
  {
    app_core::service_manager::IObjectState* older =
        CreateService(module, host, "older instance", out);
    app_core::service_manager::IObjectState* newer =
        CreateService(module, host, "newer instance", out);
    // These start as null so that the releases at the end see a defined value whichever step was
    // reached.
    heuristic::IMailSessionFactory* mailFactory = nullptr;
    heuristic::IMailSession* session = nullptr;
    heuristic::IAntiPhishingService* service = nullptr;
    if (older != nullptr && newer != nullptr) {
      const tova::result_code_t verified = newer->Verify(older);
      out << "Verify(older) on the newer instance: " << Describe(verified) << '\n';
      // Init is called even when Verify refused, so the report shows both codes; either failure
      // keeps `complete` false.
      const tova::result_code_t initialised = newer->Init(older);
      out << "Init(older) on the newer instance: " << Describe(initialised) << '\n';
      tova::result_code_t result = older->QueryInterface(heuristic::IAntiPhishingService::IID,
                                                         reinterpret_cast<void**>(&service));
      if (TOVA_SUCCEEDED(result)) result = service->GetMailSessionFactory(&mailFactory);
      out << "GetMailSessionFactory on the older instance: " << Describe(result) << '\n';
      if (TOVA_SUCCEEDED(result) && mailFactory != nullptr) {
        void* newerFactory = nullptr;
        // Finds out who supplied the factory by asking the newer instance for the same interface
        // and comparing addresses. Equal pointers mean the older instance forwarded the request.
        if (TOVA_SUCCEEDED(
                newer->QueryInterface(heuristic::IMailSessionFactory::IID, &newerFactory))) {
          out << "  answered by: "
              << (newerFactory == mailFactory ? "the newer instance" : "the older instance")
              << '\n';
          // Only the address was needed. Keeping the reference this query added would leave the
          // newer instance held when the unload check runs.
          static_cast<tova::IObject*>(newerFactory)->Release();
        }
        result = mailFactory->CreateMailSession(nullptr, &session);
        out << "CreateMailSession: " << Describe(result) << '\n';
        if (TOVA_SUCCEEDED(result) && session != nullptr) {
          // DriveMailSession stands first in the condition so that it runs and prints its answers
          // even when Verify or Init failed.
          complete = DriveMailSession(session, out) && TOVA_SUCCEEDED(verified) &&
                     TOVA_SUCCEEDED(initialised);
        }
      }
    }
    out << "SetStorage: not tried (the load, session and scan commands give the service a database "
           "set)\n";
    // Released from the inside out: the session, its factory, the service interface, then the two
    // instances.
    Release(session);
    Release(mailFactory);
    Release(service);
    Release(newer);
    Release(older);
  }
  // Meaningful only after the releases above, since a live object could keep the module in use.
  const tova::result_code_t unload = module.CanUnload();
  out << "can unload: " << Describe(unload) << '\n';
  const bool balanced = host.Balanced();
  out << "host references: " << (balanced ? "balanced" : "still held by the module") << '\n';
  // The unload answer must be exactly sOk; another success code still fails the run.
  return complete && unload == tova::sOk && balanced ? kExitOk : kExitFailed;
}

}  // namespace mardel_host
