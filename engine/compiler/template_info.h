// phishing::compiler::TemplateInfo: one HTML node template as read from the rule file, handed to
// the template matcher, which files it under the lowercase hexadecimal text of its structure
// digest. A plain value owned by whoever holds it.
#ifndef ENGINE_COMPILER_TEMPLATE_INFO_H_
#define ENGINE_COMPILER_TEMPLATE_INFO_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/compiler/extra_fields.h"
#include "engine/compiler/records.h"

namespace phishing {
namespace compiler {

struct TemplateInfo {
  // One per-node item of the template.
  struct Value {
    uint32_t index = 0;            // node index within the template
    std::optional<Digest> digest;  // node digest; absent when the item has none
    std::vector<std::string> texts;
  };

  std::string name;
  Digest structureDigest{};  // SHA-256 of the node-keys text of the page structure
  Digest digest{};
  std::vector<Value> values;
  bool flag = false;  // never set by the rule file; kept and handed on
  ExtraFieldList extraFields;
};

}  // namespace compiler
}  // namespace phishing

#endif  // ENGINE_COMPILER_TEMPLATE_INFO_H_
