// The "load" command: creates the module's session factory, hands it a database storage over a
// directory (SetStorage) and prints the identity of the loaded set, read back through the
// verdict information of one page session.
#include <cinttypes>
#include <cstdio>
#include <string>

#include "host_api/app_core/object_state.h"
#include "host_api/ostrel/html_session.h"
#include "host_api/ostrel/session_factory.h"
#include "host_api/uf/heuristic_verdict_info.h"
#include "host_api/uf/http_message_header.h"
#include "tools/mardel_host/commands.h"
#include "tools/mardel_host/host_objects.h"
#include "tools/mardel_host/host_report.h"
#include "tools/mardel_host/host_services.h"
#include "tools/mardel_host/loaded_module.h"
#include "tools/mardel_host/service_instance.h"
#include "tova/rtl/result_codes.h"

namespace mardel_host {
namespace {

namespace heuristic = uf::services::anti_phishing::heuristic;

// A minimal page: the session needs some content to be given, while the identity printed comes
// from the database.
constexpr char kIdentityPage[] = "<html><body></body></html>";

// Prints the identity the session's verdict information names; false when it cannot be read.
bool PrintIdentity(ostrel::mardel::ISessionFactory3* factory, HostMessageHeader& header,
                   std::ostream& out) {
  ostrel::mardel::IHtmlSession* session = nullptr;
  tova::result_code_t result =
      factory->CreateSession("https://database.identity.test/", &header, nullptr, false, &session);
  out << "CreateSession: " << Describe(result) << '\n';
  if (TOVA_FAILED(result)) return false;
  heuristic::HtmlChunk chunk;
  chunk.begin = reinterpret_cast<const uint8_t*>(kIdentityPage);
  // sizeof counts the terminating NUL, so 1 is taken off: 27 bytes in the array, 26 in the chunk.
  // `end` points one past the last byte.
  chunk.end = chunk.begin + sizeof(kIdentityPage) - 1;
  // From here on `result` carries the first failure forward: each later step runs only if the one
  // before succeeded, so session2 is not used unless QueryInterface filled it.
  result = session->AddHtmlChunk(chunk);
  ostrel::mardel::IHtmlSession2* session2 = nullptr;
  heuristic::IHeuristicVerdictInfo* info = nullptr;
  if (TOVA_SUCCEEDED(result)) {
    result = session->QueryInterface(ostrel::mardel::IHtmlSession2::IID,
                                     reinterpret_cast<void**>(&session2));
  }
  if (TOVA_SUCCEEDED(result)) result = session2->GetHeuristicVerdictInfo(&info);
  bool printed = false;
  if (TOVA_SUCCEEDED(result) && info != nullptr) {
    tova::string8_t commit;
    uint64_t timestamp = 0;
    int64_t stamp = 0;
    // The three reads are chained in the same way, and the line is printed only when all of them
    // succeed, so a partly read identity never appears.
    result = info->GetDbCommit(&commit);
    if (TOVA_SUCCEEDED(result)) result = info->GetDbTimestamp(&timestamp);
    if (TOVA_SUCCEEDED(result)) result = info->GetDbStamp(&stamp);
    if (TOVA_SUCCEEDED(result)) {
      out << "database: commit " << std::string(commit.data(), commit.size()) << ", timestamp "
          << timestamp << ", stamp " << stamp << '\n';
      printed = true;
    }
  }
  if (!printed) out << "database identity: " << Describe(result) << '\n';
  // Both the printed and the failed path come through here, newest object first. `info` and
  // `session2` are still null if their step was not reached.
  Release(info);
  Release(session2);
  Release(session);
  return printed;
}

}  // namespace

// Success needs three things at once: the identity was printed, the module agreed to be unloaded,
// and no host object is still referenced. A failed hand-over of the storage still runs the
// clean-up and the closing report.
int RunLoad(const CommonOptions& options, const std::vector<std::string>& args, std::ostream& out,
            std::ostream& err) {
  if (args.size() != 1) {
    err << "load: needs one database directory\n";
    return kExitUsage;
  }
  LoadedModule module;
  if (!module.Open(options.module_path)) {
    out << "load: failed: " << module.Error() << '\n';
    return kExitLoadFailed;
  }
  if (module.get_object_factory() == nullptr) {
    out << "load: " << kGetObjectFactoryName << " missing\n";
    return kExitFailed;
  }
  bool loaded = false;
  // The host objects are locals declared after `module`, so they are destroyed before it; the
  // module's references to them have to be gone when this function returns.
  HostServices host(err, options.trace_level);
  DirectoryStorage storage(args.front());
  HostMessageHeader header(std::string("text/html"));
  // Set before the session factory is created, so that the locator can already answer a request
  // for the stream factory during creation and during SetStorage.
  host.locator.SetStorageIoFactory(&storage);
  {
    ostrel::mardel::ISessionFactory3* factory =
        CreateSessionFactory(module, host, kSessionFactoryClassId, "session factory", out);
    out << "cloud services: none offered by this host; record management and page samples use "
           "the module's stubs\n";
    // The order of the && matters: the storage is offered only to a factory that exists, and the
    // identity is read only once the storage was accepted.
    if (factory != nullptr && TOVA_SUCCEEDED(GiveStorage(factory, storage, args.front(), out))) {
      loaded = PrintIdentity(factory, header, out);
    }
    Release(factory);
  }
  // Withdrawn once the session factory is released; from here a lookup of the stream factory gets
  // eNotFound again. The locator holds a bare pointer to the local `storage`.
  host.locator.SetStorageIoFactory(nullptr);
  const tova::result_code_t unload = module.CanUnload();
  out << "can unload: " << Describe(unload) << '\n';
  // Balanced() covers only the allocator, tracer and locator, so the two objects made here are
  // added. The storage's count includes items and streams still alive.
  const bool balanced = host.Balanced() && storage.Refs() == 0 && header.Refs() == 0;
  out << "host references: " << (balanced ? "balanced" : "still held by the module") << '\n';
  return loaded && unload == tova::sOk && balanced ? kExitOk : kExitFailed;
}

}  // namespace mardel_host
