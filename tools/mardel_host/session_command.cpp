// The "session" command: one service instance given a storage over a database directory
// (SetStorage), a traffic session opened through IHttpSessionFactory4 for a URL, the page file
// appended, and the session's answers printed.
#include <string>

#include "host_api/uf/anti_phishing.h"
#include "host_api/uf/sessions.h"
#include "tools/mardel_host/commands.h"
#include "tools/mardel_host/host_report.h"
#include "tools/mardel_host/host_services.h"
#include "tools/mardel_host/loaded_module.h"
#include "tools/mardel_host/service_instance.h"
#include "tova/rtl/result_codes.h"

namespace mardel_host {
namespace {

namespace heuristic = uf::services::anti_phishing::heuristic;

// Appends `page` and prints the verdict and the verdict information; true when all succeeded.
bool DriveHttpSession(heuristic::IHttpSession3* session, const std::string& page,
                      std::ostream& out) {
  // The chunk is a half-open range over the bytes of `page`, with no copy made here: a 43-byte
  // page gives end = begin + 43. RunSession keeps `page` alive until after the session is
  // released.
  heuristic::HtmlChunk chunk;
  chunk.begin = reinterpret_cast<const uint8_t*>(page.data());
  chunk.end = chunk.begin + page.size();
  const tova::result_code_t appended = session->AppendHtml(chunk);
  out << "  AppendHtml(" << page.size() << " bytes): " << Describe(appended) << '\n';
  heuristic::Verdict verdict;
  const tova::result_code_t verdictResult = session->GetVerdict(&verdict);
  PrintVerdict(verdictResult, verdict, out);
  heuristic::IHttpSession* first = nullptr;
  // The verdict information is asked for through IHttpSession, so that interface is queried first.
  // `infoResult` then holds the query's failure or the call's own code, and either one is printed.
  tova::result_code_t infoResult =
      session->QueryInterface(heuristic::IHttpSession::IID, reinterpret_cast<void**>(&first));
  heuristic::Heuristic info;
  if (TOVA_SUCCEEDED(infoResult)) infoResult = first->GetHeuristicVerdictInfo(&info);
  PrintHeuristic(infoResult, info, out);
  // Drops only the reference added by the query; the caller still owns `session`.
  Release(first);
  // A failed append does not stop the later calls, so all three answers are printed before the
  // failure is returned.
  return TOVA_SUCCEEDED(appended) && TOVA_SUCCEEDED(verdictResult) && TOVA_SUCCEEDED(infoResult);
}

}  // namespace

// Reads its input, loads the module, then goes through service, storage and session, each step
// depending on the one before. The final checks run even if one of these steps fails.
int RunSession(const CommonOptions& options, const std::vector<std::string>& args,
               std::ostream& out, std::ostream& err) {
  if (args.size() != 3) {
    err << "session: needs a database directory, a URL and a page file\n";
    return kExitUsage;
  }
  std::string page;
  // The page is read before the module is loaded, so an unreadable file ends the run with nothing
  // on standard output.
  if (!ReadWholeFile(args[2], &page)) {
    err << "session: cannot read " << args[2] << '\n';
    return kExitFailed;
  }
  // Declared before `host` and `storage`, so it is destroyed last.
  LoadedModule module;
  if (!module.Open(options.module_path)) {
    out << "load: failed: " << module.Error() << '\n';
    return kExitLoadFailed;
  }
  if (module.get_object_factory() == nullptr) {
    out << "session: " << kGetObjectFactoryName << " missing\n";
    return kExitFailed;
  }
  bool complete = false;
  HostServices host(err, options.trace_level);
  DirectoryStorage storage(args[0]);
  host.locator.SetStorageIoFactory(&storage);
  {
    app_core::service_manager::IObjectState* service = CreateService(module, host, "service", out);
    heuristic::IHttpSession3* session = nullptr;
    // A missing service is turned into a failure code so that the following steps are skipped by
    // the same test.
    tova::result_code_t result = service != nullptr ? tova::sOk : tova::eUnexpected;
    // The storage has to be accepted before a session is opened; a refusal leaves `session` null
    // and `complete` false.
    if (TOVA_SUCCEEDED(result)) result = GiveStorage(service, storage, args[0], out);
    if (TOVA_SUCCEEDED(result)) {
      session = CreateTrafficSession(service, args[1], nullptr, nullptr, out, &result);
    }
    if (session != nullptr) complete = DriveHttpSession(session, page, out);
    Release(session);
    Release(service);
  }
  // Withdrawn before the balance check and before `storage` goes away, which happens ahead of
  // `host` because it was declared later.
  host.locator.SetStorageIoFactory(nullptr);
  const tova::result_code_t unload = module.CanUnload();
  out << "can unload: " << Describe(unload) << '\n';
  // The storage keeps a count of its own, so both counts must be settled.
  const bool balanced = host.Balanced() && storage.Refs() == 0;
  out << "host references: " << (balanced ? "balanced" : "still held by the module") << '\n';
  return complete && unload == tova::sOk && balanced ? kExitOk : kExitFailed;
}

}  // namespace mardel_host
