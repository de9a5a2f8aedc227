// The input items of a custom feature made from page-part names ("url", "header_titles",
// "leaf_certificate_domains", ...): the texts themselves, or their sizes as decimal text. The
// name tables are built once, on first use, and only read afterwards: any thread, each with
// its own page.
#ifndef ENGINE_LOGICAL_AST_INPUT_ITEMS_H_
#define ENGINE_LOGICAL_AST_INPUT_ITEMS_H_

#include <memory>
#include <string>
#include <vector>

#include "engine/logical_ast/input_item.h"
#include "engine/logical_ast/node.h"

namespace logical_ast {

using InputItems = std::vector<std::shared_ptr<phishing::IItem>>;

// One StringRef per text of each named page part, in name order and within a name in list
// order; a part the page lacks (or that its content type rules out) gives nothing. Throws
// std::runtime_error "Input item name is not supported: <name>" for a name outside the table;
// errors of the page's items pass through.
InputItems MakeInputItemsFromNames(const std::vector<std::string>& names, PagePtr page);

// As MakeInputItemsFromNames, with one String per named part holding its length in bytes (or
// its number of elements) in unsigned decimal, over the smaller table of countable parts.
InputItems MakeInputItemsCountFromNames(const std::vector<std::string>& names, PagePtr page);

// Throw as the two functions above for the first name outside their table; no page needed.
void CheckInputItemNames(const std::vector<std::string>& names);
void CheckInputItemCountNames(const std::vector<std::string>& names);

}  // namespace logical_ast

#endif  // ENGINE_LOGICAL_AST_INPUT_ITEMS_H_
