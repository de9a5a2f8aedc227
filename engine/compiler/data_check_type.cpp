/*
 * Maps a comparison kind to its text and back through two hand-written lookups that must stay in
 * step: a kind added to the enum needs a branch in each.
 */
#include "engine/compiler/data_check_type.h"

#include <stdexcept>

#include "utils/message_builder.h"

namespace phishing {
namespace compiler {

DataCheckType DataCheckTypeFromString(const std::string& name) {
  if (name == "equal") return DataCheckType::Equal;
  // Two spellings lead to one kind, so a round trip turns "regex" into "regex-default".
  if (name == "regex" || name == "regex-default") return DataCheckType::Regex;
  if (name == "include") return DataCheckType::Include;
  if (name == "domainL2") return DataCheckType::DomainL2;
  if (name == "count") return DataCheckType::Count;
  // The name goes in whole: it may be longer than one message piece.
  throw std::runtime_error("Unknown Data Check attribute " + name);
}

const char* DataCheckTypeToString(DataCheckType type) {
  switch (type) {
    case DataCheckType::Equal:
      return "equal";
    case DataCheckType::Regex:
      return "regex-default";
    case DataCheckType::Include:
      return "include";
    case DataCheckType::DomainL2:
      return "domainL2";
    case DataCheckType::Count:
      return "count";
  }
  // Reached by a value cast from a raw byte that has no enumerator, such as 4.
  MessageBuilder message;
  message.Append("Incorrect data check type: ").AppendNumber(static_cast<uint32_t>(type));
  throw std::runtime_error(message.Text());
}

}  // namespace compiler
}  // namespace phishing
