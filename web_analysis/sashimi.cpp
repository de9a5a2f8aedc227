#include "web_analysis/sashimi.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>

namespace web_analysis {

using GumboQuery::CDocument;
using GumboQuery::CNode;

namespace {

// A mark ("|name" or "|/name"), padded to a fixed size where it fits so that writing it is
// one copy of kBytes whatever its length.
struct Mark {
  static constexpr size_t kBytes = 32;
  char bytes[kBytes] = {};
  std::string text;
};

Mark MakeMark(std::string_view prefix, std::string_view name) {
  Mark mark;
  mark.text.append(prefix).append(name);
  if (mark.text.size() <= Mark::kBytes) std::memcpy(mark.bytes, mark.text.data(), mark.text.size());
  return mark;
}

// The opening and closing marks of an element of every tag gumbo knows (the name "" for the
// tags it does not) and of a comment: built once, then only read.
struct Marks {
  std::array<Mark, GUMBO_TAG_LAST + 1> opening;
  std::array<Mark, GUMBO_TAG_LAST + 1> closing;
  Mark commentOpening;
  Mark commentClosing;
};

const Marks& TheMarks() {
  static const Marks marks = [] {
    Marks made;
    for (int tag = 0; tag <= GUMBO_TAG_LAST; ++tag) {
      const std::string_view name = gumbo_normalized_tagname(static_cast<GumboTag>(tag));
      made.opening[tag] = MakeMark("|", name);
      made.closing[tag] = MakeMark("|/", name);
    }
    made.commentOpening = MakeMark("|", "comment");
    made.commentClosing = MakeMark("|/", "comment");
    return made;
  }();
  return marks;
}

// A text written at a cursor into a buffer grown ahead of the writes; Take cuts it to what was
// written.
class TextWriter {
 public:
  explicit TextWriter(std::string_view start) : m_buffer(4096, '\0') { Write(start); }

  void Write(std::string_view bytes) {
    MakeRoom(bytes.size());
    std::memcpy(&m_buffer[m_used], bytes.data(), bytes.size());
    m_used += bytes.size();
  }
  void Write(const Mark& mark) {
    if (mark.text.size() > Mark::kBytes) {
      Write(std::string_view(mark.text));
      return;
    }
    MakeRoom(Mark::kBytes);
    std::memcpy(&m_buffer[m_used], mark.bytes, Mark::kBytes);
    m_used += mark.text.size();
  }
  void Write(char c) {
    MakeRoom(1);
    m_buffer[m_used++] = c;
  }
  std::string Take() {
    m_buffer.resize(m_used);
    return std::move(m_buffer);
  }

 private:
  void MakeRoom(size_t bytes) {
    if (m_buffer.size() - m_used >= bytes) return;
    m_buffer.resize(std::max(2 * m_buffer.size(), m_used + bytes));
  }

  std::string m_buffer;
  size_t m_used = 0;
};

// The mark of an element or a comment, or null for nodes without marks.
const Mark* MarkOf(const GumboNode* node, bool opening) {
  if (node->type > GUMBO_NODE_TEMPLATE) CNode(const_cast<GumboNode*>(node)).Type();  // throws
  const Marks& marks = TheMarks();
  if (node->type == GUMBO_NODE_ELEMENT) {
    const GumboTag tag = node->v.element.tag;
    return opening ? &marks.opening[tag] : &marks.closing[tag];
  }
  if (node->type == GUMBO_NODE_COMMENT) {
    return opening ? &marks.commentOpening : &marks.commentClosing;
  }
  return nullptr;
}

// The opening mark, and on the full text ":name" for every attribute of an element.
void WriteOpening(const GumboNode* node, TextWriter& lite, TextWriter& full) {
  const Mark* mark = MarkOf(node, true);
  if (mark == nullptr) return;
  lite.Write(*mark);
  full.Write(*mark);
  if (node->type != GUMBO_NODE_ELEMENT) return;
  const GumboVector& attributes = node->v.element.attributes;
  for (unsigned int i = 0; i < attributes.length; ++i) {
    full.Write(':');
    full.Write(std::string_view(static_cast<const GumboAttribute*>(attributes.data[i])->name));
  }
}

void WriteClosing(const GumboNode* node, TextWriter& lite, TextWriter& full) {
  const Mark* mark = MarkOf(node, false);
  if (mark == nullptr) return;
  lite.Write(*mark);
  full.Write(*mark);
}

const GumboNode* ChildAt(const GumboNode* element, unsigned int i) {
  return static_cast<const GumboNode*>(element->v.element.children.data[i]);
}

}  // namespace

// Only elements are entered, so every parent met below the root is an element.
std::pair<std::string, std::string> MakeSashimi(const CDocument& document) {
  TextWriter lite("doc");
  TextWriter full("doc");
  const GumboNode* const root = document.Root().RawNode();
  const GumboNode* node = root;
  while (node != nullptr) {
    WriteOpening(node, lite, full);
    if (node->type == GUMBO_NODE_ELEMENT && node->v.element.children.length > 0) {
      node = ChildAt(node, 0);
      continue;
    }
    // Climb until a node has a next sibling, closing every node left behind.
    for (;;) {
      WriteClosing(node, lite, full);
      if (node == root) {
        node = nullptr;
        break;
      }
      const GumboNode* parent = node->parent;
      const unsigned int next = node->index_within_parent + 1;
      if (next < parent->v.element.children.length) {
        node = ChildAt(parent, next);
        break;
      }
      node = parent;
    }
  }
  lite.Write("|/doc");
  full.Write("|/doc");
  return {lite.Take(), full.Take()};
}

}  // namespace web_analysis
