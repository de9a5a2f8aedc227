// phishing::MardelSessionFactory: the engine of one loaded database set. It hands out an engine
// session per page (with its own rule analysers and session resources; everything else shared)
// and answers single builtin matches for the whitelist. Its sessions borrow their JIT stacks
// from one pool. Immutable after construction (but for that thread-safe pool): any thread may
// call it; sessions keep working after the factory is gone.
#ifndef ENGINE_MARDEL_SESSION_FACTORY_H_
#define ENGINE_MARDEL_SESSION_FACTORY_H_

#include <memory>
#include <string>
#include <vector>

#include "engine/analyser_matches.h"
#include "engine/analysis/rule_info.h"
#include "engine/compiler/database_info.h"
#include "engine/mardel_session.h"
#include "engine/ml_tracer.h"
#include "engine/p2p_sender.h"
#include "engine/rms/record_management.h"
#include "engine/roulette.h"
#include "utils/regex/jit_stack_pool.h"

namespace phishing {

class IMardelSessionFactory {
 public:
  virtual ~IMardelSessionFactory() = default;
  virtual std::unique_ptr<IMardelSession> CreateSession(
      const std::shared_ptr<p2p::IP2PSender>& sender) = 0;
  virtual const DatabaseInfo& GetDatabaseInfo() const = 0;
  // The positive flag of one builtin match over `page`; the analyser's errors pass through.
  virtual bool MatchBuiltin(const std::string& name,
                            const std::shared_ptr<web_analysis::WebDataExtractor>& page) = 0;
};

class MardelSessionFactory : public IMardelSessionFactory, private ml::Traceability {
 public:
  MardelSessionFactory(const std::shared_ptr<analysis::IAnalyserMatches>& analyser,
                       const std::shared_ptr<std::vector<RuleInfo>>& rules,
                       const std::shared_ptr<std::vector<RuleInfoV2>>& rulesV2, DatabaseInfo info,
                       std::shared_ptr<IRoulette> roulette,
                       std::shared_ptr<rms::IRecordManagementService> service,
                       std::shared_ptr<ml::ITracer2> tracer);

  std::unique_ptr<IMardelSession> CreateSession(
      const std::shared_ptr<p2p::IP2PSender>& sender) override;
  const DatabaseInfo& GetDatabaseInfo() const override { return m_info; }
  bool MatchBuiltin(const std::string& name,
                    const std::shared_ptr<web_analysis::WebDataExtractor>& page) override;

 private:
  DatabaseInfo m_info;
  std::shared_ptr<analysis::IAnalyserMatches> m_analyser;
  std::shared_ptr<const std::vector<RuleInfo>> m_rules;
  std::shared_ptr<const analysis::MatchSlots> m_ruleSlots;  // numbers the names of m_rules
  std::shared_ptr<const std::vector<RuleInfoV2>> m_rulesV2;
  std::shared_ptr<IRoulette> m_roulette;
  std::shared_ptr<rms::IRecordManagementService> m_service;
  std::shared_ptr<utils::regex::pcre2::JitStackPool> m_jitStacks;
};

// The builtin match a whitelist question asks for: 0 -> matchTrustedDomain, 1 ->
// matchTrustedUrl, 2 -> matchSkipTrustedDomain, any other value -> matchNotSet (whose name
// Match::ToString refuses).
Match::Value CheckedFeatureMatch(uint32_t checkedFeature);

}  // namespace phishing

#endif  // ENGINE_MARDEL_SESSION_FACTORY_H_
