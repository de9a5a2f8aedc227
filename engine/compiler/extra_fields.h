// Extra fields: the optional descriptive lists (targeted organisations, phishing kit, attack
// type, stolen data types, maximum error count) that records, rules, templates and provider
// items carry beside their main value, and the static registry that says how each one is
// written in the rule file and in the block files. The registry is built before any host thread
// calls in and is only read afterwards, so any thread may read it. An ExtraFieldList belongs to
// its record and is used by one thread at a time.
#ifndef ENGINE_COMPILER_EXTRA_FIELDS_H_
#define ENGINE_COMPILER_EXTRA_FIELDS_H_

#include <boost/container/flat_map.hpp>
#include <boost/container/static_vector.hpp>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace phishing {

enum class ExtraFieldID : uint8_t {
  organizations = 0,
  phishkit = 1,
  attack_type = 2,
  stolen_data_types = 3,
  max_errors = 4,
};

// One extra field of a record: its id and its values in the order they were read.
using ExtraFieldValues = std::pair<ExtraFieldID, std::vector<std::string>>;

inline constexpr size_t kMaxExtraFields = 5;

// At most five fields, sorted by id, one entry per id, stored inline. `operator[]` gives the
// entry of an id, inserting an empty one at its sorted place; a sixth entry throws
// std::bad_alloc (the container library's overflow error); `at` of an absent id throws
// std::out_of_range "flat_map::at key not found".
using ExtraFieldList =
    boost::container::flat_map<ExtraFieldID, std::vector<std::string>, std::less<ExtraFieldID>,
                               boost::container::static_vector<ExtraFieldValues, kMaxExtraFields>>;

namespace compiler {
namespace extra_fields {

// One row of the registry.
struct Mapping {
  ExtraFieldID id;
  std::string name;
  std::string shortName;  // key in a rule object of the rule file; empty when none
  uint8_t blockType;      // type byte of the field's block in the block files
  bool multiValued;       // a list (block: count byte and strings; rule file: array)
  uint32_t dbVersion;     // lowest block-file version that carries the field
};

struct Registry {
  std::vector<Mapping> mappings;  // in id order
  std::map<ExtraFieldID, const Mapping*> byId;
  std::map<uint8_t, const Mapping*> byBlockType;
};

// The one registry, rows in id order 0 to 4.
const Registry& GetRegistry();

// Throws std::runtime_error "Unknown extra field: <id>" for an id without a row.
const Mapping& GetMappingById(ExtraFieldID id);

// Null when no extra field uses the block type.
const Mapping* FindMappingByBlockType(uint8_t blockType);

}  // namespace extra_fields
}  // namespace compiler
}  // namespace phishing

#endif  // ENGINE_COMPILER_EXTRA_FIELDS_H_
