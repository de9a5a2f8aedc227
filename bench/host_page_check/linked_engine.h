// A database set loaded into the engine linked into a benchmark (not through the module): the
// matches analyser and the session factory of the loaded set, for benchmarks that time parts of
// the check on their own. Built once, before any timed loop; read by one thread.
#ifndef BENCH_HOST_PAGE_CHECK_LINKED_ENGINE_H_
#define BENCH_HOST_PAGE_CHECK_LINKED_ENGINE_H_

#include <cstddef>
#include <memory>

#include "engine/analyser_matches.h"
#include "engine/check_result.h"
#include "engine/mardel_session_factory.h"
#include "tools/database_builder/database_builder.h"
#include "web_analysis/web_data_extractor.h"

namespace host_bench {

struct LinkedEngine {
  std::shared_ptr<phishing::analysis::IAnalyserMatches> analyser;
  std::shared_ptr<phishing::MardelSessionFactory> factory;
  phishing::DatabaseInfo info;
};

LinkedEngine LoadLinkedEngine(const database_builder::DatabaseSet& set);

// The size of the statistics JSON of GetHeuristicVerdictInfo after a check of `page`: the
// provider of a check in mode StopOnWhitelisted holds the page's web data only for a phishing
// verdict.
size_t VerdictJsonSize(const LinkedEngine& engine, const phishing::CheckResult& result,
                       const std::shared_ptr<web_analysis::WebDataExtractor>& page);

}  // namespace host_bench

#endif  // BENCH_HOST_PAGE_CHECK_LINKED_ENGINE_H_
