#include "web_analysis/html/page_elements.h"

#include <gumbo.h>

#include <string_view>

#include "gumbo_query/selection.h"

namespace web_analysis {
namespace html {
namespace {

// The root's child element with `tag` (gumbo makes one head and at most one body element, both
// children of the root), or null.
const GumboNode* RootChild(const GumboQuery::CDocument& document, GumboTag tag) {
  const GumboQuery::CNode root = document.Root();
  for (uint64_t i = 0; i < root.ChildCount(); ++i) {
    const GumboNode* child = root.ChildAt(i).RawNode();
    if (child->type == GUMBO_NODE_ELEMENT && child->v.element.tag == tag) return child;
  }
  return nullptr;
}

// The elements with `tag` among `top` and its descendants, in document order, the walk going
// down through elements only, as the selector searches do.
std::vector<const GumboNode*> ElementsWithTag(const GumboNode* top, GumboTag tag) {
  std::vector<const GumboNode*> found;
  const GumboNode* node = top;
  while (node != nullptr) {
    if (node->type == GUMBO_NODE_ELEMENT && node->v.element.tag == tag) found.push_back(node);
    if (node->type == GUMBO_NODE_ELEMENT && node->v.element.children.length > 0) {
      node = static_cast<const GumboNode*>(node->v.element.children.data[0]);
      continue;
    }
    // On to the next sibling of the node or of its nearest ancestor below `top` that has one.
    const GumboNode* next = nullptr;
    for (; node != top && next == nullptr; node = node->parent) {
      const GumboVector& siblings = node->parent->v.element.children;
      if (node->index_within_parent + 1 < siblings.length) {
        next = static_cast<const GumboNode*>(siblings.data[node->index_within_parent + 1]);
      }
    }
    node = next;
  }
  return found;
}

// What `selector` selects in the document, where every match lies in the head element:
// searched from there, as gumbo makes one head element, a child of the root.
GumboQuery::CSelection FindInHead(const GumboQuery::CDocument& document, const char* selector) {
  const GumboNode* head = RootChild(document, GUMBO_TAG_HEAD);
  if (head == nullptr) return GumboQuery::CSelection();
  return GumboQuery::CNode(const_cast<GumboNode*>(head)).Find(selector);
}

// The non-empty texts of `attribute` of every node of `selection`.
std::vector<std::string> AttributeTexts(const GumboQuery::CSelection& selection,
                                        const char* attribute) {
  std::vector<std::string> texts;
  std::string value;
  for (uint64_t i = 0; i < selection.NodeCount(); ++i) {
    if (selection.NodeAt(i).GetAttribute(attribute, value) && !value.empty()) {
      texts.push_back(value);
    }
  }
  return texts;
}

// Adds the input element's value and placeholder, when it has either.
void AddInput(const GumboNode* element, std::vector<InputInfo>& inputs) {
  const GumboQuery::CNode node(const_cast<GumboNode*>(element));
  InputInfo input;
  std::string text;
  if (node.GetAttribute("value", text)) input.value = text;
  if (node.GetAttribute("placeholder", text)) input.placeholder = text;
  if (input.value || input.placeholder) inputs.push_back(std::move(input));
}

// Whether the listed node is an element with `tag` at depth `level` below the list's start.
bool IsElementWithTag(const GumboQuery::CNode& listed, uint32_t level, GumboTag tag) {
  const GumboNode* node = listed.RawNode();
  return listed.UserValue() == level && node->type == GUMBO_NODE_ELEMENT &&
         node->v.element.tag == tag;
}

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

bool IsFaviconRel(const std::string& rel) {
  return rel == "icon" || rel == "shortcut icon" || rel == "mask-icon";
}

bool HasImageExtension(const std::string& href) {
  if (href.size() < 5) return false;
  for (const char* extension : {".ico", ".png", ".gif", ".jpg", ".bmp", ".svg"}) {
    if (EndsWith(href, extension)) return true;
  }
  return href.size() >= 6 && EndsWith(href, ".jpeg");
}

}  // namespace

// What "html head title" selects: the title elements below the head element, whose parent is
// the html root.
std::vector<std::string> GetHeaderTitles(const GumboQuery::CDocument& document) {
  std::vector<std::string> titles;
  if (const GumboNode* head = RootChild(document, GUMBO_TAG_HEAD)) {
    for (const GumboNode* title : ElementsWithTag(head, GUMBO_TAG_TITLE)) {
      titles.push_back(GumboQuery::CNode(const_cast<GumboNode*>(title)).Text());
    }
  }
  if (titles.empty()) {
    // Markup or text before the head moves its elements into the body, where a browser still
    // takes the first HTML title as the page's title.
    const GumboQuery::CSelection anywhere = document.Find("title");
    for (uint64_t i = 0; i < anywhere.NodeCount(); ++i) {
      const GumboQuery::CNode title = anywhere.NodeAt(i);
      if (title.RawNode()->v.element.tag_namespace == GUMBO_NAMESPACE_HTML) {
        titles.push_back(title.Text());
        break;
      }
    }
  }
  return titles;
}

// What "html body input" selects: the input elements below the body element.
std::vector<InputInfo> GetInputs(const GumboQuery::CDocument& document) {
  const GumboNode* body = RootChild(document, GUMBO_TAG_BODY);
  std::vector<InputInfo> inputs;
  if (body == nullptr) return inputs;
  for (const GumboNode* found : ElementsWithTag(body, GUMBO_TAG_INPUT)) AddInput(found, inputs);
  return inputs;
}

// The body element is the first root child with its tag, its subtree the entries after it
// that lie deeper than the root's children. Entries a few ahead are asked for early: the walk
// waits on loads of nodes not in cache, and so it has several under way at once.
std::vector<InputInfo> GetInputs(const std::vector<GumboQuery::CNode>& nodes) {
  constexpr size_t kPrefetchAhead = 16;
  std::vector<InputInfo> inputs;
  size_t i = 0;
  while (i < nodes.size() && !IsElementWithTag(nodes[i], 1, GUMBO_TAG_BODY)) ++i;
  for (++i; i < nodes.size() && nodes[i].UserValue() > 1; ++i) {
    if (i + kPrefetchAhead < nodes.size()) __builtin_prefetch(nodes[i + kPrefetchAhead].RawNode());
    const GumboNode* node = nodes[i].RawNode();
    if (node->type == GUMBO_NODE_ELEMENT && node->v.element.tag == GUMBO_TAG_INPUT) {
      AddInput(node, inputs);
    }
  }
  return inputs;
}

std::vector<std::string> GetHeadLinks(const GumboQuery::CDocument& document) {
  return AttributeTexts(FindInHead(document, "html head link"), "href");
}

std::vector<std::string> GetFaviconCandidates(const GumboQuery::CDocument& document) {
  const GumboQuery::CSelection selection = FindInHead(document, "html head link");
  std::vector<std::string> candidates;
  std::string rel;
  std::string href;
  for (uint64_t i = 0; i < selection.NodeCount(); ++i) {
    const GumboQuery::CNode node = selection.NodeAt(i);
    if (!node.GetAttribute("rel", rel) || !IsFaviconRel(rel)) continue;
    if (!node.GetAttribute("href", href) || !HasImageExtension(href)) continue;
    candidates.push_back(href);
  }
  return candidates;
}

std::vector<std::string> GetImageSources(const GumboQuery::CDocument& document) {
  return AttributeTexts(document.Find("img"), "src");
}

// The first html element in document order is the root.
std::optional<std::string> GetPageLanguage(const GumboQuery::CDocument& document) {
  std::string lang;
  if (!document.Root().GetAttribute("lang", lang) || lang.empty()) return std::nullopt;
  return lang;
}

std::vector<std::string> GetComments(const GumboQuery::CDocument& document) {
  const GumboQuery::CSelection selection = document.FindComments();
  std::vector<std::string> comments;
  comments.reserve(selection.NodeCount());
  for (uint64_t i = 0; i < selection.NodeCount(); ++i) {
    const GumboNode* node = selection.NodeAt(i).RawNode();
    comments.emplace_back(node->v.text.text != nullptr ? node->v.text.text : "");
  }
  return comments;
}

}  // namespace html
}  // namespace web_analysis
