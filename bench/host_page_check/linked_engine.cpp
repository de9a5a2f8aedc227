/*
 * Turns an in-memory database set into a ready engine, and measures the statistics JSON that a
 * check result gives with it. Loading feeds the set's three files through a reader into a
 * compiler, then moves the compiled parts into a session factory. The JSON side wraps a result,
 * the loaded database info and perhaps the page in a provider, so it needs an engine loaded
 * beforehand.
 */
#include "bench/host_page_check/linked_engine.h"

#include "engine/compiler/database_reader.h"
#include "engine/compiler/engine_compiler.h"
#include "engine/compiler/memory_file_input.h"
#include "engine/rms/record_management.h"
#include "engine/roulette.h"
#include "source/component/heuristic_verdict_info_provider.h"
#include "source/component/statistics.h"
#include "tova/object/object_impl.h"
#include "tova/object/object_ptr.h"

namespace host_bench {

LinkedEngine LoadLinkedEngine(const database_builder::DatabaseSet& set) {
  phishing::compiler::EngineCompiler compiler(nullptr);
  phishing::compiler::DatabaseReader reader(
      std::make_unique<phishing::compiler::MemoryFileInput>(set.rule),
      std::make_unique<phishing::compiler::MemoryFileInput>(set.hash),
      std::make_unique<phishing::compiler::MemoryFileInput>(set.data), nullptr);
  reader.Load(compiler);
  // Load has to run first, since the parts and the database info both come from the compiler it
  // filled.
  const phishing::compiler::EngineParts parts = compiler.TakeEngineParts();
  LinkedEngine engine;
  // The analyser is shared with the factory below, so a matcher timed on its own is the one the
  // sessions use.
  engine.analyser = parts.analyser;
  engine.info = compiler.GetDatabaseInfo();
  engine.factory = std::make_shared<phishing::MardelSessionFactory>(
      parts.analyser, parts.rules, parts.rulesV2, engine.info, phishing::MakeRoulette(),
      phishing::rms::MakeRecordManagementServiceStub(), nullptr);
  return engine;
}

size_t VerdictJsonSize(const LinkedEngine& engine, const phishing::CheckResult& result,
                       const std::shared_ptr<web_analysis::WebDataExtractor>& page) {
  const bool withWebData = phishing::IsPhishingDetected(result.verdict);
  auto provider =
      tova::ObjectPtr<uf::services::anti_phishing::heuristic::IHeuristicVerdictInfoProvider>::Adopt(
          tova::MakeObject<ostrel::mardel::HeuristicVerdictInfoProvider>(
              result, engine.info, withWebData ? page : nullptr, nullptr)
              ->Primary());
  return ostrel::mardel::statistics::BuildVerdictJson(provider.get()).size();
}

}  // namespace host_bench
