// A database set loaded into the engine linked into a benchmark (not through the module): the
// matches analyser and the session factory of the loaded set, for benchmarks that time parts of
// the check on their own. Built once, before any timed loop; read by one thread.
#ifndef BENCH_HOST_PAGE_CHECK_LINKED_ENGINE_H_
#define BENCH_HOST_PAGE_CHECK_LINKED_ENGINE_H_

#include <memory>

#include "engine/analyser_matches.h"
#include "engine/mardel_session_factory.h"
#include "tools/database_builder/database_builder.h"

namespace host_bench {

struct LinkedEngine {
  std::shared_ptr<phishing::analysis::IAnalyserMatches> analyser;
  std::shared_ptr<phishing::MardelSessionFactory> factory;
  phishing::DatabaseInfo info;
};

LinkedEngine LoadLinkedEngine(const database_builder::DatabaseSet& set);

}  // namespace host_bench

#endif  // BENCH_HOST_PAGE_CHECK_LINKED_ENGINE_H_
