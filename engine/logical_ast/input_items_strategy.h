// logical_ast::IMakeInputItemsStrategy: how a custom feature turns the page into input items:
// the named page parts' texts, their sizes as decimal text (check "count"), or the number of
// elements that each tag filter matches (check "count" with tag filters). Chosen once when the
// feature is built; read-only afterwards, so any number of threads may use one at once, each
// with its own page.
#ifndef ENGINE_LOGICAL_AST_INPUT_ITEMS_STRATEGY_H_
#define ENGINE_LOGICAL_AST_INPUT_ITEMS_STRATEGY_H_

#include <memory>
#include <string>
#include <vector>

#include "engine/logical_ast/input_items.h"
#include "engine/logical_ast/node.h"

namespace logical_ast {

class IMakeInputItemsStrategy {
 public:
  virtual InputItems MakeInputItems(PagePtr page) const = 0;
  virtual ~IMakeInputItemsStrategy() = default;
};

// The strategy for a feature's checks and input item names. A name that parses as a tag filter
// with a tag term is a tag filter; the others are page-part names, each checked against the
// table its strategy uses. Throws std::runtime_error "Checks list is empty", "Mixing check
// 'count' with other checks is not allowed", "tagFilters can be used only with check 'count'",
// "Mixing tagFilters with other entities is not allowed" and "Input item name is not
// supported: <name>"; a tag filter's pattern or selector error passes through.
std::unique_ptr<IMakeInputItemsStrategy> MakeInputItemsStrategy(
    const std::vector<std::string>& checks, std::vector<std::string> inputItemNames);

}  // namespace logical_ast

#endif  // ENGINE_LOGICAL_AST_INPUT_ITEMS_STRATEGY_H_
