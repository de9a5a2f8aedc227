// phishing::ISessionResources: what one engine session lends to the matchers, the data
// providers and the rule nodes for its lookups (today the regular-expression match resources).
// phishing::SessionResources is the session's own: made once per engine session (and once per
// builtin-match call), used by one thread at a time, handed out as a pointer to const.
#ifndef ENGINE_DATA_PROVIDERS_SESSION_RESOURCES_H_
#define ENGINE_DATA_PROVIDERS_SESSION_RESOURCES_H_

#include "utils/regex/regex_context.h"

namespace phishing {

class ISessionResources {
 public:
  virtual ~ISessionResources() = default;
  // The session's match data and match context; the same object for the whole session.
  virtual utils::regex::pcre2::IRegexContext* GetRegexContext() const = 0;
};

class SessionResources : public ISessionResources {
 public:
  // Throws what utils::regex::pcre2::RegexContext throws when its resources cannot be made.
  SessionResources() = default;

  SessionResources(const SessionResources&) = delete;
  SessionResources& operator=(const SessionResources&) = delete;

  utils::regex::pcre2::IRegexContext* GetRegexContext() const override { return &m_regexContext; }

 private:
  // Searches write into the match data through a const session: the context is scratch space.
  mutable utils::regex::pcre2::RegexContext m_regexContext;
};

}  // namespace phishing

#endif  // ENGINE_DATA_PROVIDERS_SESSION_RESOURCES_H_
