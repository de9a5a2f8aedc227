/*
 * Reports on a module through the host's own services and turns the findings into an exit code.
 * Once the module is open, the exports, the version record and the class factories are printed in
 * turn, and each step yields a flag that is folded into one result. Creating the classes makes the
 * module call back into the shared HostServices, so the list of lookups is printed only
 * afterwards. The unload question and the reference balance come last, because they mean something
 * only once the objects obtained here have been released.
 */
#include <cinttypes>
#include <cstddef>
#include <cstdio>
#include <iterator>
#include <string>
#include <string_view>

#include "tools/mardel_host/commands.h"
#include "tools/mardel_host/host_services.h"
#include "tools/mardel_host/loaded_module.h"
#include "tova/rtl/result_codes.h"

namespace mardel_host {
namespace {

struct KnownInterface {
  tova::iid_t iid;
  const char* name;
};

// What a user-feedback sender is asked for once it is created.
constexpr KnownInterface kSenderInterfaces[] = {
    {0x80eef636, "ostrel::anti_phishing::IAntiPhishingSender2"},
    {0xe469685b, "ostrel::ILogicRedirector<IAntiPhishingSender2, 3832113243>"},
    {0xa04e6db0, "app_core::service_manager::IObjectState"},
};

// The label is only printed; the module is addressed by clsid alone. An entry that leaves out the
// last two fields gets a null list of length 0.
struct KnownClass {
  tova::clsid_t clsid;
  const char* name;
  // Interfaces to ask a created object for (none: the object is only created).
  const KnownInterface* interfaces = nullptr;
  // Has to match the array behind `interfaces`, since it is the only bound of the loop in
  // ReportInterfaces. At 0 the null pointer is never read.
  size_t interfaceCount = 0;
};

// Asked for in this order, which is also the order of the printed lines. A new class needs only an
// entry here.
constexpr KnownClass kClasses[] = {
    {0x0b301cbf, "ostrel::mardel::AntiPhishingService"},
    {0xc8de99fc, "ostrel::mardel::SessionFactory"},
    {0x3ec85b27, "ostrel::mardel::detail::SessionFactoryAuditMode"},
    {0x0854c37d, "user-feedback sender ostrel::anti_phishing::AntiPhishingSender2<139772797>",
     kSenderInterfaces, std::size(kSenderInterfaces)},
    {0x1b622bd4, "user-feedback sender ostrel::anti_phishing::AntiPhishingSender2<459418580>",
     kSenderInterfaces, std::size(kSenderInterfaces)},
};

// A version text block larger than this is not believed.
constexpr size_t kMaxVersionText = 64 * 1024;

// 11 characters hold "0x", eight digits and the terminating NUL. Short values are zero-padded: 26
// becomes 0x0000001a.
std::string Hex8(uint32_t value) {
  char text[11];
  std::snprintf(text, sizeof(text), "0x%08" PRIx32, value);
  return text;
}

// The cast hands Hex8 the code's 32-bit pattern, so a failure code prints as hex digits and not as
// a signed number.
std::string Describe(tova::result_code_t code) {
  return Hex8(static_cast<uint32_t>(code)) + " (" + std::string(tova::GetResultName(code)) + ")";
}

std::string Quad(const uint16_t (&parts)[4]) {
  return std::to_string(parts[0]) + "." + std::to_string(parts[1]) + "." +
         std::to_string(parts[2]) + "." + std::to_string(parts[3]);
}

// Goes through all three exports even after one is found absent, so the report is whole; the
// result is true only if each was resolved.
bool ReportExports(const LoadedModule& module, std::ostream& out) {
  const struct {
    const char* name;
    bool present;
  } exports[] = {
      {kGetObjectFactoryName, module.get_object_factory() != nullptr},
      {kCanUnloadModuleName, module.can_unload_module() != nullptr},
      {kModuleVersionName, module.module_version() != nullptr},
  };
  bool all = true;
  out << "exports:\n";
  for (const auto& e : exports) {
    out << "  " << e.name << ": " << (e.present ? "present" : "missing") << '\n';
    all = all && e.present;
  }
  return all;
}

bool ReportVersion(const tova::ModuleVersionRecord* record, std::ostream& out) {
  out << "version record:\n";
  if (record == nullptr) {
    out << "  not exported\n";
    return false;
  }
  out << "  record version: " << record->recordVersion << '\n';
  // The remaining fields are read only under the layout known for version 1. Any other number ends
  // the report before they are touched.
  if (record->recordVersion != 1) {
    out << "  unknown record version; fields not read\n";
    return false;
  }
  out << "  file version: " << Quad(record->fileVersion) << '\n';
  out << "  product version: " << Quad(record->productVersion) << '\n';
  const char* begin = record->textBegin;
  const char* end = record->textEnd;
  // The order of the tests matters: nulls and a reversed range are ruled out before the
  // subtraction, so the cast to size_t never sees a negative difference. An empty range passes and
  // prints no lines; 65536 bytes are still accepted, 65537 are not.
  if (begin == nullptr || end == nullptr || end < begin ||
      static_cast<size_t>(end - begin) > kMaxVersionText) {
    out << "  text: invalid range\n";
    return false;
  }
  out << "  text:\n";
  // The view points into the module's own memory and goes by length, so the text needs no
  // terminating NUL but the module has to stay loaded while it is printed.
  std::string_view text(begin, static_cast<size_t>(end - begin));
  while (!text.empty()) {
    const size_t eol = text.find('\n');
    out << "    " << text.substr(0, eol) << '\n';
    // Drops the line together with its newline, or the whole rest when there is none. For "a\nb"
    // the first pass prints "a" and removes 2 characters, the second prints "b" and removes 1. A
    // newline at the very end adds no empty line.
    text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
  }
  return true;
}

// One line per interface of `known`: whether `object` answers it.
void ReportInterfaces(const KnownClass& known, tova::IObject* object, std::ostream& out) {
  for (size_t i = 0; i < known.interfaceCount; ++i) {
    const KnownInterface& iface = known.interfaces[i];
    void* answered = nullptr;
    const tova::result_code_t result = object->QueryInterface(iface.iid, &answered);
    out << "\n    " << Hex8(iface.iid) << " " << iface.name << ": ";
    if (TOVA_SUCCEEDED(result) && answered != nullptr) {
      out << "answered";
      // The answer carries its own reference, which is given back at once, as only the fact that
      // the interface was answered is of interest. The call goes through IObject, so the returned
      // pointer has to be usable as one.
      static_cast<tova::IObject*>(answered)->Release();
    } else {
      out << Describe(result);
    }
  }
}

bool ReportClasses(const LoadedModule& module, HostServices& host, std::ostream& out) {
  out << "classes:\n";
  if (module.get_object_factory() == nullptr) {
    out << "  skipped: " << kGetObjectFactoryName << " missing\n";
    return false;
  }
  for (const KnownClass& known : kClasses) {
    // Starts as null so that the branches below can tell whether the call wrote a factory,
    // independently of the code it returned.
    tova::IObjectFactory* factory = nullptr;
    const tova::result_code_t result =
        module.get_object_factory()(&host.locator, known.clsid, &factory);
    out << "  " << Hex8(known.clsid) << " " << known.name << ": " << Describe(result);
    // Code and pointer are judged together, which separates a class that is declared but not
    // implemented from contradictory answers, such as success with no factory. A plain failure
    // with no factory matches no branch and shows only its code.
    if (result == tova::eNotImplemented && factory == nullptr) {
      out << ": not implemented";
    } else if (TOVA_SUCCEEDED(result) && factory != nullptr) {
      void* instance = nullptr;
      const tova::result_code_t created = factory->CreateInstance(&host.locator, 0, &instance);
      out << ": factory available; CreateInstance: " << Describe(created);
      if (TOVA_SUCCEEDED(created) && instance != nullptr) {
        ReportInterfaces(known, static_cast<tova::IObject*>(instance), out);
        // Gives back the reference from CreateInstance after the interface queries are done and
        // before the factory itself is released below.
        static_cast<tova::IObject*>(instance)->Release();
      }
    } else if (TOVA_SUCCEEDED(result)) {
      out << ": success without a factory";
    } else if (factory != nullptr) {
      out << ": failure, yet a factory was written";
    }
    out << '\n';
    // Only a successful call hands over a reference.
    if (TOVA_SUCCEEDED(result) && factory != nullptr) factory->Release();
  }
  // True means that the classes could be asked for, not that they answered well: a class that
  // fails shows in its line but does not change the exit code.
  return true;
}

void ReportServices(const HostServices& host, std::ostream& out) {
  out << "services asked for:";
  // Lookups() returns a vector by value, so the loop runs over a snapshot and not over the
  // locator's live log.
  const auto lookups = host.locator.Lookups();
  if (lookups.empty()) out << " none";
  out << '\n';
  for (const ServiceLookup& lookup : lookups) {
    out << "  " << Hex8(lookup.iid) << " key " << lookup.serviceKey << ": "
        << Describe(lookup.result) << '\n';
  }
}

}  // namespace

// Bad arguments and a failed load return early with their own exit codes. After that every section
// is printed whatever the earlier ones found, and a single shortfall turns the result into
// kExitFailed.
int RunInfo(const CommonOptions& options, const std::vector<std::string>& args, std::ostream& out,
            std::ostream& err) {
  if (!args.empty()) {
    err << "info: unexpected argument: " << args.front() << '\n';
    return kExitUsage;
  }
  out << "module: " << options.module_path << '\n';
  LoadedModule module;
  if (!module.Open(options.module_path)) {
    out << "load: failed: " << module.Error() << '\n';
    return kExitLoadFailed;
  }
  out << "load: ok\n";
  // Declared after `module` and so destroyed before it; the module must hold no references to
  // these objects by then. Trace records go to `err`, which keeps them out of the report.
  HostServices host(err, options.trace_level);
  bool complete = ReportExports(module, out);
  // The call stands to the left of && on purpose: with `complete` first, a false value would
  // short-circuit and the section would not be printed.
  complete = ReportVersion(module.module_version(), out) && complete;
  complete = ReportClasses(module, host, out) && complete;
  ReportServices(host, out);
  // Asked after ReportClasses has released its objects. The answer is also remembered by the
  // module object and decides whether its destructor closes the library.
  const tova::result_code_t unload = module.CanUnload();
  out << "can unload: " << Describe(unload);
  if (module.can_unload_module() == nullptr) out << ": " << kCanUnloadModuleName << " missing";
  out << '\n';
  const bool balanced = host.Balanced();
  out << "host references: " << (balanced ? "balanced" : "still held by the module") << '\n';
  if (unload != tova::sOk || !balanced) complete = false;
  return complete ? kExitOk : kExitFailed;
}

}  // namespace mardel_host
