// Builds the three database files of one set ("mardel_rule.dat", "mardel_hash.dat",
// "mardel_data.dat") from a small readable JSON description, with the module's own block-file
// writers. For tests, fuzzers, benchmarks and the command-line host; never part of the module.
//
// Description:
//   {
//     "rules": { ... },                       the rule file, written as compact JSON
//     "hashes": [ {"html": "<64 hex>", "normalized": "<64 hex>", "silent": false,
//                  "fields": {"organizations": ["..."], "phishkit": ["..."], ...}} ],
//     "providers": [ {"name": "substrings",
//                     "items": [ {"value": "abc", "check": 2, "silent": false, "fields": {...}} ]}
//                     ]
//   }
// Field names are those of the extra-field registry. Both block files get one "ZUVO" section
// of version 8 with sized records, then the end block 9.
#ifndef TOOLS_DATABASE_BUILDER_DATABASE_BUILDER_H_
#define TOOLS_DATABASE_BUILDER_DATABASE_BUILDER_H_

#include <json/value.h>

#include <string>
#include <vector>

#include "engine/compiler/block_file_writer.h"
#include "engine/compiler/records.h"

namespace database_builder {

struct Provider {
  std::string name;
  std::vector<phishing::compiler::DataItem> items;
};

struct DatabaseSet {
  std::string rule;  // mardel_rule.dat
  std::string hash;  // mardel_hash.dat
  std::string data;  // mardel_data.dat
};

inline constexpr const char* kRuleFileName = "mardel_rule.dat";
inline constexpr const char* kHashFileName = "mardel_hash.dat";
inline constexpr const char* kDataFileName = "mardel_data.dat";

// "ZUVO" v8 with the records, the end record, then block 9.
std::string BuildHashFile(const std::vector<phishing::compiler::HashRecord>& records);
// "ZUVO" v8 with each provider's sized items, block 6, then block 9.
std::string BuildDataFile(const std::vector<Provider>& providers);
// Throws std::runtime_error for a description it cannot read.
DatabaseSet BuildDatabaseSet(const Json::Value& description);
DatabaseSet BuildDatabaseSetFromText(const std::string& descriptionJson);
// The text of the description file at `path`. Throws std::runtime_error "cannot read <path>"
// when the file cannot be opened or read, and "empty description: <path>" when it holds nothing.
std::string ReadDescriptionFile(const std::string& path);
// Writes the three files into `directory` (which must exist).
void WriteDatabaseSet(const DatabaseSet& set, const std::string& directory);

}  // namespace database_builder

#endif  // TOOLS_DATABASE_BUILDER_DATABASE_BUILDER_H_
