#include "bench/host_page_check/linked_engine.h"

#include "engine/compiler/database_reader.h"
#include "engine/compiler/engine_compiler.h"
#include "engine/compiler/memory_file_input.h"
#include "engine/rms/record_management.h"
#include "engine/roulette.h"

namespace host_bench {

LinkedEngine LoadLinkedEngine(const database_builder::DatabaseSet& set) {
  phishing::compiler::EngineCompiler compiler(nullptr);
  phishing::compiler::DatabaseReader reader(
      std::make_unique<phishing::compiler::MemoryFileInput>(set.rule),
      std::make_unique<phishing::compiler::MemoryFileInput>(set.hash),
      std::make_unique<phishing::compiler::MemoryFileInput>(set.data), nullptr);
  reader.Load(compiler);
  const phishing::compiler::EngineParts parts = compiler.TakeEngineParts();
  LinkedEngine engine;
  engine.analyser = parts.analyser;
  engine.info = compiler.GetDatabaseInfo();
  engine.factory = std::make_shared<phishing::MardelSessionFactory>(
      parts.analyser, parts.rules, parts.rulesV2, engine.info, phishing::MakeRoulette(),
      phishing::rms::MakeRecordManagementServiceStub(), nullptr);
  return engine;
}

}  // namespace host_bench
