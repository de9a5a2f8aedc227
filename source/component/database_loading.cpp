// SessionFactory's database loading: the three files of the host storage, each read through an
// IoAdaptor over its stream, into one engine with the session factory's shared cloud parts; and
// whether an update journal names one of them.
#include <memory>
#include <string_view>
#include <utility>

#include "engine/compiler/database_reader.h"
#include "engine/compiler/engine_compiler.h"
#include "source/component/io_adaptor.h"
#include "source/component/service/trace_line.h"
#include "source/component/session_factory_impl.h"
#include "tova/object/object_ptr.h"
#include "tova/rtl/error_handling/check_exceptions.h"
#include "tova/trace/trace_record.h"

namespace ostrel {
namespace mardel {

namespace {

using app_core::service_manager::IStorage;
using app_core::service_manager::IStorageIoFactory;
using app_core::service_manager::JournalEntry;
using app_core::service_manager::JournalInfo;

// Builds a session factory from three database files in a host storage. LoadBases first checks the
// storage listing, then opens each file as an input, lets a reader feed them to a compiler, and
// joins the compiled parts with members of the SessionFactory. A missing file ends in a null
// result, while a failed host call ends in an exception. IsUpdateNeeded compares a journal with
// the same table of names that the presence check uses.
constexpr char kSourceFile[] = "source/component/database_loading";

// The wide name is compared with storage and journal names, the narrow one goes into trace lines;
// both must spell the same file.
struct DatabaseFile {
  const char16_t* name;
  const char* traceName;
};

// In the order of the presence check.
constexpr DatabaseFile kRuleFile = {u"mardel_rule.dat", "mardel_rule.dat"};
constexpr DatabaseFile kHashFile = {u"mardel_hash.dat", "mardel_hash.dat"};
constexpr DatabaseFile kDataFile = {u"mardel_data.dat", "mardel_data.dat"};
// Serves the presence check and the journal check. LoadBases opens the files one by one, so a new
// entry here also needs its own open call there.
constexpr DatabaseFile kDatabaseFiles[] = {kRuleFile, kHashFile, kDataFile};

// Only negative results throw. Other codes pass even if no object came back, which is why callers
// test the pointer separately. The line comes from the caller, so the exception names the failing
// call.
void CheckResult(tova::result_code_t result, int32_t line) {
  if (result < 0) {
    throw tova::CheckResultFailedException({kSourceFile, line}, "Expression failed", result);
  }
}

}  // namespace

std::shared_ptr<phishing::IMardelSessionFactory> SessionFactory::LoadBases(IStorage* storage) {
  TraceLine(GetTracer(), tova::trace::kLevelDetail) << "mardel: LoadBases";
  // Checked before anything is opened, so an incomplete storage gives null and a trace line
  // instead of an exception from OpenStorageFile.
  if (!CheckFilesPresent(storage)) {
    TraceLine(GetTracer(), tova::trace::kLevelError)
        << "mardel: Not all files are present in the storage!";
    return nullptr;
  }
  tova::ObjectPtr<IStorageIoFactory> ioFactory;
  CheckResult(GetServiceLocator()->GetInterface(IStorageIoFactory::IID, 0, ioFactory.put_void()),
              __LINE__);
  if (!ioFactory) CheckResult(tova::eUnexpected, __LINE__);

  phishing::compiler::EngineCompiler compiler(m_auditMode, m_engineTracer);
  // All three inputs are open before the reader exists, so a file that fails to open throws before
  // anything reaches the compiler.
  auto dataInput = OpenStorageFile(kDataFile.name, storage, ioFactory.get());
  auto hashInput = OpenStorageFile(kHashFile.name, storage, ioFactory.get());
  auto ruleInput = OpenStorageFile(kRuleFile.name, storage, ioFactory.get());
  phishing::compiler::DatabaseReader reader(std::move(ruleInput), std::move(hashInput),
                                            std::move(dataInput), m_engineTracer);
  // Has to run before TakeEngineParts, since it fills the compiler that the parts are taken from.
  reader.Load(compiler);
  const phishing::compiler::EngineParts parts = compiler.TakeEngineParts();
  return std::make_shared<phishing::MardelSessionFactory>(parts.analyser, parts.rules,
                                                          parts.rulesV2, compiler.GetDatabaseInfo(),
                                                          m_roulette, m_rmsService, m_engineTracer);
}

bool SessionFactory::CheckFilesPresent(IStorage* storage) {
  tova::types::vector_t<tova::string16_t> names;
  CheckResult(storage->ListItems(tova::string16_t(u"/"), names), __LINE__);
  for (const DatabaseFile& file : kDatabaseFiles) {
    const std::u16string_view wanted(file.name);
    bool found = false;
    for (const tova::string16_t& name : names) {
      // The whole name must match exactly, including case; a name with a leading folder or slash
      // would not count.
      if (std::u16string_view(name.data(), name.size()) == wanted) {
        found = true;
        break;
      }
    }
    // Stops at the first missing file: if hash and data are both absent, only mardel_hash.dat is
    // named.
    if (!found) {
      TraceLine(GetTracer(), tova::trace::kLevelError)
          << "File " << file.traceName << " was not found!";
      return false;
    }
  }
  return true;
}

// One matching entry is enough, and an empty journal gives false. Only the file name of an entry
// is looked at.
bool SessionFactory::IsUpdateNeeded(const JournalInfo& journal) {
  for (const DatabaseFile& file : kDatabaseFiles) {
    const std::u16string_view wanted(file.name);
    for (const JournalEntry& entry : journal.entries) {
      if (std::u16string_view(entry.fileName.data(), entry.fileName.size()) == wanted) return true;
    }
  }
  return false;
}

std::unique_ptr<phishing::compiler::FileInput> SessionFactory::OpenStorageFile(
    const char16_t* name, IStorage* storage, IStorageIoFactory* ioFactory) {
  // The storage hands out a general object; the I/O factory turns it into the stream that the
  // adaptor reads.
  tova::ObjectPtr<tova::IObject> item;
  CheckResult(storage->OpenItem(tova::string16_t(name), 0, item.put()), __LINE__);
  if (!item) CheckResult(tova::eUnexpected, __LINE__);
  tova::ObjectPtr<tova::IIO> io;
  CheckResult(ioFactory->OpenIO(item.get(), io.put()), __LINE__);
  if (!io) CheckResult(tova::eUnexpected, __LINE__);
  return std::make_unique<IoAdaptor>(std::move(io));
}

}  // namespace mardel
}  // namespace ostrel
