#include "engine/compiler/extra_fields.h"

#include <stdexcept>

#include "utils/message_builder.h"

namespace phishing {
namespace compiler {
namespace extra_fields {
namespace {

Registry MakeRegistry() {
  Registry registry;
  registry.mappings = {
      {ExtraFieldID::organizations, "organizations", "o", 2, true, 3},
      {ExtraFieldID::phishkit, "phishkit", "p", 4, false, 3},
      {ExtraFieldID::attack_type, "attack_type", "a", 7, false, 6},
      {ExtraFieldID::stolen_data_types, "stolen_data_types", "d", 10, true, 7},
      {ExtraFieldID::max_errors, "max_errors", "", 11, false, 8},
  };
  // The first row wins when an id or block type repeats.
  for (const Mapping& mapping : registry.mappings) {
    registry.byId.emplace(mapping.id, &mapping);
    registry.byBlockType.emplace(mapping.blockType, &mapping);
  }
  return registry;
}

}  // namespace

const Registry& GetRegistry() {
  static const Registry registry = MakeRegistry();
  return registry;
}

namespace {
// Builds the registry while the library loads, before any exported function runs; the lookups
// still go through GetRegistry() so that other static initialisers may call them.
[[maybe_unused]] const Registry& g_registry = GetRegistry();
}  // namespace

const Mapping& GetMappingById(ExtraFieldID id) {
  const Registry& registry = GetRegistry();
  auto it = registry.byId.find(id);
  if (it == registry.byId.end()) {
    MessageBuilder message;
    message.Append("Unknown extra field: ").AppendNumber(static_cast<uint32_t>(id));
    throw std::runtime_error(message.Text());
  }
  return *it->second;
}

const Mapping* FindMappingByBlockType(uint8_t blockType) {
  const Registry& registry = GetRegistry();
  auto it = registry.byBlockType.find(blockType);
  return it == registry.byBlockType.end() ? nullptr : it->second;
}

}  // namespace extra_fields
}  // namespace compiler
}  // namespace phishing
