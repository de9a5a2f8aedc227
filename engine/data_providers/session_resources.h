// phishing::ISessionResources: what one engine session lends to the matchers, the data
// providers and the rule nodes for its lookups: the regular-expression match resources and the
// memos of the scans and of the URL split of the page being checked.
// phishing::SessionResources is the session's own: made once per engine session (and once per
// builtin-match call), used by one thread at a time, handed out as a pointer to const. Its JIT
// stack may be borrowed from a pool shared by the sessions of one engine.
#ifndef ENGINE_DATA_PROVIDERS_SESSION_RESOURCES_H_
#define ENGINE_DATA_PROVIDERS_SESSION_RESOURCES_H_

#include <memory>
#include <utility>

#include "engine/data_providers/lookup_memo.h"
#include "engine/data_providers/url_parts_memo.h"
#include "utils/regex/jit_stack_pool.h"
#include "utils/regex/regex_context.h"

namespace phishing {

class ISessionResources {
 public:
  virtual ~ISessionResources() = default;
  // The session's match data and match context; the same object for the whole session.
  virtual utils::regex::pcre2::IRegexContext* GetRegexContext() const = 0;
  // The session's memo of scans (see LookupMemo), or null when lookups are not to be kept.
  virtual LookupMemo* GetLookupMemo() const { return nullptr; }
  // The session's memo of the last URL split (see UrlPartsMemo), or null.
  virtual UrlPartsMemo* GetUrlPartsMemo() const { return nullptr; }
};

class SessionResources : public ISessionResources {
 public:
  // Throws what utils::regex::pcre2::RegexContext throws when its resources cannot be made.
  SessionResources() = default;
  // Borrows the JIT stack of its regex context from `jitStacks` for its lifetime.
  explicit SessionResources(std::shared_ptr<utils::regex::pcre2::JitStackPool> jitStacks)
      : m_regexContext(std::move(jitStacks)) {}

  SessionResources(const SessionResources&) = delete;
  SessionResources& operator=(const SessionResources&) = delete;

  utils::regex::pcre2::IRegexContext* GetRegexContext() const override { return &m_regexContext; }
  LookupMemo* GetLookupMemo() const override { return &m_lookupMemo; }
  UrlPartsMemo* GetUrlPartsMemo() const override { return &m_urlPartsMemo; }

 private:
  // Searches write into the match data and the memos through a const session: all are scratch
  // space.
  mutable utils::regex::pcre2::RegexContext m_regexContext;
  mutable LookupMemo m_lookupMemo;
  mutable UrlPartsMemo m_urlPartsMemo;
};

}  // namespace phishing

#endif  // ENGINE_DATA_PROVIDERS_SESSION_RESOURCES_H_
