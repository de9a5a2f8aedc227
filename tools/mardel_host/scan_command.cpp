// The "scan" command: one page checked the way a host checks it. A service instance is given
// the database set (SetStorage), a traffic session is opened through IHttpSessionFactory4 with
// the response's content type and the leaf certificate, the page is appended in chunks, and the
// verdict, the verdict details and the statistics JSON of the verdict are printed. The detailed
// statistics come from an HTML session of a session factory over the same set.
#include <optional>
#include <string>

#include "host_api/ostrel/html_session.h"
#include "host_api/ostrel/session_factory.h"
#include "host_api/uf/anti_phishing.h"
#include "host_api/uf/sessions.h"
#include "tools/mardel_host/commands.h"
#include "tools/mardel_host/host_objects.h"
#include "tools/mardel_host/host_report.h"
#include "tools/mardel_host/host_services.h"
#include "tools/mardel_host/loaded_module.h"
#include "tools/mardel_host/page_check.h"
#include "tools/mardel_host/service_instance.h"
#include "tova/rtl/result_codes.h"

namespace mardel_host {
namespace {

namespace heuristic = uf::services::anti_phishing::heuristic;

// The URL and the page path come from the two positional arguments, the rest from options. An
// unset optional differs from an empty text: without a certificate path no chain is given to the
// sessions, and without a content type the header is built with no value.
struct ScanOptions {
  std::string url;
  std::string page_path;
  std::string databases = std::string(MARDEL_SAMPLE_SETS_DIR) + "/set_a";
  std::optional<std::string> certificate_path;
  std::optional<std::string> content_type;
  bool audit = false;
};

// False with `error` set for arguments the scan does not take.
bool ParseScanOptions(const std::vector<std::string>& args, ScanOptions* options,
                      std::string* error) {
  // Options and positional arguments may be mixed, as the positional ones are only counted after
  // the loop. For example "--audit U --databases D P" gives the URL U, the page P, the databases D
  // and audit mode.
  std::vector<std::string> positional;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--audit") {
      options->audit = true;
    } else if (arg == "--certificate" || arg == "--databases" || arg == "--content-type") {
      if (i + 1 >= args.size()) {
        *error = arg + " needs a value";
        return false;
      }
      // Moving the index on keeps the value from being read again as an argument of its own. The
      // value is taken as it stands, even if it starts with "--", and a repeated option keeps its
      // last value.
      const std::string& value = args[++i];
      if (arg == "--certificate") options->certificate_path = value;
      if (arg == "--databases") options->databases = value;
      if (arg == "--content-type") options->content_type = value;
    } else if (arg.rfind("--", 0) == 0) {
      *error = "unknown option: " + arg;
      return false;
    } else {
      positional.push_back(arg);
    }
  }
  // On this failure the options may already be partly filled, so the caller must not use them
  // after a false return.
  if (positional.size() != 2) {
    *error = "needs a URL and a page file";
    return false;
  }
  options->url = positional[0];
  options->page_path = positional[1];
  return true;
}

// The traffic session through a new service instance: verdict, verdict details, verdict
// statistics. Sets `*null_session` when the service answered with the null session (a
// whitelisted URL).
void ScanTraffic(const LoadedModule& module, HostServices& host, DirectoryStorage& storage,
                 const ScanOptions& options, const std::string& page,
                 heuristic::IHttpMessageHeader* header, heuristic::IServerCertificateChain* chain,
                 ScanSteps& steps, bool* null_session, std::ostream& out) {
  app_core::service_manager::IObjectState* service = CreateService(module, host, "service", out);
  // CreateService answers with a pointer only, so null is turned into a failure code for Check.
  // The short circuit keeps SetStorage from running without a service, and on either failure the
  // null session flag keeps the caller's value.
  if (steps.Check("service", service != nullptr ? tova::sOk : tova::eUnexpected) &&
      steps.Check("SetStorage", GiveStorage(service, storage, options.databases, out))) {
    *null_session =
        CheckTrafficPage(service, options.url, page, header, chain, steps, out).null_session;
  }
  // Reached on success and failure alike, after CheckTrafficPage has released its session.
  Release(service);
}

// The detailed statistics: an HTML session of a session factory (audit mode with --audit) over
// the same set, URL, header, chain and page.
void ScanDetail(const LoadedModule& module, HostServices& host, DirectoryStorage& storage,
                const ScanOptions& options, const std::string& page,
                heuristic::IHttpMessageHeader* header, heuristic::IServerCertificateChain* chain,
                ScanSteps& steps, std::ostream& out) {
  // Audit mode changes only the class that is created and its printed label; the steps that follow
  // are the same for both factories.
  const tova::clsid_t classId =
      options.audit ? kAuditSessionFactoryClassId : kSessionFactoryClassId;
  ostrel::mardel::ISessionFactory3* factory = CreateSessionFactory(
      module, host, classId,
      options.audit ? "session factory 0x3ec85b27 (audit mode)" : "session factory 0xc8de99fc",
      out);
  ostrel::mardel::IHtmlSession* session = nullptr;
  ostrel::mardel::detail::IHtmlSession* detail = nullptr;
  // Nothing but the factory can be held at this point, so it is the only one released before
  // returning.
  if (!steps.Check("session factory", factory != nullptr ? tova::sOk : tova::eUnexpected) ||
      !steps.Check("SetStorage", GiveStorage(factory, storage, options.databases, out))) {
    Release(factory);
    return;
  }
  tova::result_code_t result =
      factory->CreateSession(options.url.c_str(), header, chain, true, &session);
  out << "CreateSession(" << options.url << "): " << Describe(result) << '\n';
  // Each step runs only if the one before it succeeded, so the session is not used after a failed
  // creation and detail is not used after a failed query. The first failure is the one kept in
  // steps.
  if (steps.Check("CreateSession", result) &&
      steps.Check("AddHtmlChunk",
                  AppendInChunks(
                      page, [&](const auto& chunk) { return session->AddHtmlChunk(chunk); }, out,
                      "AddHtmlChunk")) &&
      steps.Check("QueryInterface(detail::IHtmlSession)",
                  session->QueryInterface(ostrel::mardel::detail::IHtmlSession::IID,
                                          reinterpret_cast<void**>(&detail)))) {
    ostrel::mardel::HtmlSessionVerdict2 verdict;
    result = detail->GetVerdictDetail(&verdict);
    out << "GetVerdictDetail: " << Describe(result)
        << ": phishingDetected = " << verdict.phishingDetected
        << ", silentVerdict = " << verdict.silentVerdict << '\n';
    // The line above is printed for a failed call too, where only its code is meaningful; the
    // statistics are printed on success only. They come as data and size, so the text is built
    // with an explicit length.
    if (steps.Check("GetVerdictDetail", result)) {
      out << "statistics, detailed form (GetVerdictDetail):\n"
          << std::string(verdict.statistics.data(), verdict.statistics.size()) << '\n';
    }
  }
  // The query gave detail a reference of its own beside session, so both are released, in the
  // reverse order of how they were obtained. After a failed step either may still be null.
  Release(detail);
  Release(session);
  Release(factory);
}

}  // namespace

// Arguments and input files are checked before the module is opened, so a mistake there is
// reported without loading it. After that the traffic session runs, then the detail session if it
// applies, and last the checks that the module has let go of the host's objects. Those last checks
// run even when a session failed.
int RunScan(const CommonOptions& common, const std::vector<std::string>& args, std::ostream& out,
            std::ostream& err) {
  ScanOptions options;
  std::string error;
  if (!ParseScanOptions(args, &options, &error)) {
    err << "scan: " << error << '\n';
    return kExitUsage;
  }
  std::string page;
  std::string der;
  if (!ReadWholeFile(options.page_path, &page)) {
    err << "scan: cannot read " << options.page_path << '\n';
    return kExitFailed;
  }
  // Without a certificate the text stays empty; the leaf is still built from it below but is not
  // handed to a session.
  if (options.certificate_path && !ReadWholeFile(*options.certificate_path, &der)) {
    err << "scan: cannot read " << *options.certificate_path << '\n';
    return kExitFailed;
  }
  LoadedModule module;
  if (!module.Open(common.module_path)) {
    out << "load: failed: " << module.Error() << '\n';
    return kExitLoadFailed;
  }
  if (module.get_object_factory() == nullptr) {
    out << "scan: " << kGetObjectFactoryName << " missing\n";
    return kExitFailed;
  }
  out << "url: " << options.url << '\n'
      << "page: " << options.page_path << " (" << page.size() << " bytes)\n"
      << "content type: " << options.content_type.value_or("(no header value)") << '\n'
      << "certificate: " << options.certificate_path.value_or("(none)") << '\n'
      << "databases: " << options.databases << '\n'
      << "cloud: no cloud answers and no page samples (the module's record-management and "
         "page-sample stubs)\n";

  ScanSteps steps;
  // These objects live on the stack and are declared after the module, so they are destroyed
  // before it. A reference the module kept beyond this function would point to a dead object,
  // which is why the counts are compared at the end.
  HostServices host(err, common.trace_level);
  DirectoryStorage storage(options.databases);
  HostMessageHeader header(options.content_type);
  HostCertificate leaf(der);
  HostCertificateChain chain(&leaf);
  // Null tells both sessions that there is no chain, while the chain object itself exists in
  // either case so that its references can be counted.
  heuristic::IServerCertificateChain* givenChain = options.certificate_path ? &chain : nullptr;
  host.locator.SetStorageIoFactory(&storage);
  bool null_session = false;
  out << "traffic session:\n";
  ScanTraffic(module, host, storage, options, page, &header, givenChain, steps, &null_session, out);
  // The detail session is left out once a step has failed, as the result is already decided, and
  // for a null session, which has no verdict details to add to.
  if (steps.Complete() && !null_session) {
    out << "detail session:\n";
    ScanDetail(module, host, storage, options, page, &header, givenChain, steps, out);
  }
  // Takes the storage out of the locator before the module is asked about unloading and before the
  // storage's references are counted.
  host.locator.SetStorageIoFactory(nullptr);

  const tova::result_code_t unload = module.CanUnload();
  out << "can unload: " << Describe(unload) << '\n';
  // Check accepts any success code, but only sOk means here that the module can be unloaded. Any
  // other code, even a successful one, is therefore turned into a failure; the line printed above
  // still shows the code as it came.
  steps.Check("tovaCanUnloadModule", unload == tova::sOk ? tova::sOk : tova::eUnexpected);
  // Meaningful only now that both scan functions have released their sessions, since a live
  // session may rightly hold the header or the chain.
  const bool balanced = host.Balanced() && storage.Refs() == 0 && header.Refs() == 0 &&
                        leaf.Refs() == 0 && chain.Refs() == 0;
  out << "host references: " << (balanced ? "balanced" : "still held by the module") << '\n';
  // If an earlier step failed, that failure stays the one reported and the imbalance shows only in
  // the line above.
  if (!balanced) steps.Fail("the module still holds host references");
  if (steps.Complete()) {
    out << "scan: complete\n";
  } else {
    out << "scan: failed: " << steps.Failure() << '\n';
  }
  return steps.Complete() ? kExitOk : kExitFailed;
}

}  // namespace mardel_host
