// Small helpers shared by the gumbo_query tests: selectors built in code, node lookups and a
// counting allocator.
#ifndef GUMBO_QUERY_TESTS_TEST_SUPPORT_H_
#define GUMBO_QUERY_TESTS_TEST_SUPPORT_H_

#include <gumbo.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "gumbo_query/document.h"
#include "gumbo_query/node.h"
#include "gumbo_query/selection.h"
#include "gumbo_query/selector.h"

namespace GumboQuery {
namespace testing_support {

// Counts the blocks that gumbo holds through the options' allocator, and fails the allocation
// numbered `fail_at` (from 1) when it is set.
struct CountingAllocator {
  static void* Allocate(void* self, size_t size) {
    auto* allocator = static_cast<CountingAllocator*>(self);
    if (++allocator->calls == allocator->fail_at) return nullptr;
    ++allocator->live;
    return std::malloc(size);
  }
  static void Deallocate(void* self, void* block) {
    if (block != nullptr) --static_cast<CountingAllocator*>(self)->live;
    std::free(block);
  }
  GumboOptions Options() {
    GumboOptions options = kGumboDefaultOptions;
    options.allocator = &Allocate;
    options.deallocator = &Deallocate;
    options.userdata = this;
    return options;
  }
  long live = 0;
  long calls = 0;
  long fail_at = 0;
};

inline std::string Repeat(const std::string& unit, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += unit;
  return out;
}

// The std::runtime_error text that `call` throws, "" when it throws none.
inline std::string ErrorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "";
}

// Deepest element of the tree below `root` (`root` is 1), templates counted as elements or not.
// The walk is iterative.
inline uint64_t TreeDepth(const GumboNode* root, bool countTemplates = true) {
  uint64_t deepest = 0;
  std::vector<std::pair<const GumboNode*, uint64_t>> open{{root, 1}};
  while (!open.empty()) {
    auto [node, depth] = open.back();
    open.pop_back();
    deepest = std::max(deepest, depth);
    const GumboVector& children = node->v.element.children;
    for (unsigned int i = 0; i < children.length; ++i) {
      const auto* child = static_cast<const GumboNode*>(children.data[i]);
      if (child->type == GUMBO_NODE_ELEMENT ||
          (countTemplates && child->type == GUMBO_NODE_TEMPLATE)) {
        open.emplace_back(child, depth + 1);
      }
    }
  }
  return deepest;
}

inline SelectorPtr TagSelector(const char* name) {
  return SelectorPtr(new CSelector(gumbo_tag_enum(name)));
}

inline SelectorPtr Binary(CBinarySelector::TOperation operation, const SelectorPtr& left,
                          const SelectorPtr& right) {
  return SelectorPtr(new CBinarySelector(operation, left.get(), right.get()));
}

// The first element with tag `name` in document order.
inline CNode First(const CDocument& document, const char* name) {
  CSelection found = document.Find(*TagSelector(name));
  return found.NodeAt(0);
}

// A short description of every node of a selection: the tag of an element, "#text" with the
// text of a text node, "#comment", "#ws" ...
inline std::vector<std::string> Describe(const CSelection& selection) {
  std::vector<std::string> out;
  for (uint64_t i = 0; i < selection.NodeCount(); ++i) {
    CNode node = selection.NodeAt(i);
    switch (node.Type()) {
      case CNode::NODE_ELEMENT: {
        std::string id;
        out.push_back(node.GetAttribute("id", id) ? node.Tag() + "#" + id : node.Tag());
        break;
      }
      case CNode::NODE_TEXT:
        out.push_back("#text:" + node.Text());
        break;
      case CNode::NODE_CDATA:
        out.push_back("#cdata:" + node.Text());
        break;
      case CNode::NODE_COMMENT:
        out.push_back("#comment");
        break;
      case CNode::NODE_WHITESPACE:
        out.push_back("#ws");
        break;
      default:
        out.push_back(NodeTypeName(node.Type()));
    }
  }
  return out;
}

}  // namespace testing_support
}  // namespace GumboQuery

#endif  // GUMBO_QUERY_TESTS_TEST_SUPPORT_H_
