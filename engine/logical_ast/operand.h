// logical_ast::Operand: one operand of a string operator or a regex value, classified before
// any value is asked for as a text node or a list node. It reads the operand's texts for one
// evaluation, through the evaluation context's shared values when the operand's name is shared.
// Used by the evaluating thread only.
#ifndef ENGINE_LOGICAL_AST_OPERAND_H_
#define ENGINE_LOGICAL_AST_OPERAND_H_

#include <optional>
#include <string>
#include <vector>

#include "engine/logical_ast/computer.h"
#include "engine/logical_ast/node.h"

namespace logical_ast {

struct Operand {
  using Texts = std::vector<std::string>;

  const IStringValue* text = nullptr;
  const IVectorStringValue* list = nullptr;

  explicit Operand(const Node* node) {
    if (node == nullptr) return;
    text = node->AsText();
    if (text == nullptr) list = node->AsTexts();
  }
  bool IsValue() const { return text != nullptr || list != nullptr; }

  // The name under which Get reads the value from the context, null when it makes it anew.
  const SharedName* SharedIn(const Computer* context, const PagePtr& page) const {
    if (!IsValue()) return nullptr;
    const SharedName& sharedAs = text != nullptr ? text->sharedAs : list->sharedAs;
    if (context == nullptr || page == nullptr || sharedAs.use_count() < 2) return nullptr;
    return &sharedAs;
  }

  // The operand's texts; a text node gives a list of one. Null: the page has none. A shared
  // value comes from the context, another is made in `own`. `context` may be null.
  const Texts* Get(Computer* context, const PagePtr& page,
                   const phishing::ISessionResources* resources, std::optional<Texts>& own) const {
    const SharedName* sharedAs = SharedIn(context, page);
    if (sharedAs == nullptr) {
      own = Make(context, page, resources);
      return own ? &*own : nullptr;
    }
    const std::optional<Texts>* shared = context->FindSharedValue(*sharedAs, page);
    if (shared == nullptr) {
      shared = &context->KeepSharedValue(*sharedAs, Make(context, page, resources));
    }
    return *shared ? &**shared : nullptr;
  }

  std::optional<Texts> Make(Computer* context, const PagePtr& page,
                            const phishing::ISessionResources* resources) const {
    if (text != nullptr) {
      std::optional<std::string> value = text->GetValue(page, resources);
      if (!value) return std::nullopt;
      return Texts{std::move(*value)};
    }
    return list->GetValueIn(context, page, resources);
  }
};

}  // namespace logical_ast

#endif  // ENGINE_LOGICAL_AST_OPERAND_H_
