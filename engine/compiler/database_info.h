// phishing::DatabaseInfo: the identity of one loaded database set (version, timestamp, commit),
// read from the rule file and handed out by the engine. A plain value, copied freely.
#ifndef ENGINE_COMPILER_DATABASE_INFO_H_
#define ENGINE_COMPILER_DATABASE_INFO_H_

#include <cstdint>
#include <string>

namespace phishing {

struct DatabaseInfo {
  uint64_t version = 8;  // the default holds only for a record made without a file
  uint64_t timestamp = 0;
  std::string commit;
};

}  // namespace phishing

#endif  // ENGINE_COMPILER_DATABASE_INFO_H_
