#include "tools/template_generator/node_keys_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gumbo_query/document.h"
#include "web_analysis/classification/node_keys.h"
#include "web_analysis/classification/node_list.h"

namespace web_analysis {
namespace classification {
namespace {

// The node-keys text as ParseHtmlNodes sees the page: up to its first NUL byte.
std::string KeysUpToNul(const std::string& html, bool includeInserted) {
  std::vector<GumboQuery::CNode> nodes;
  const auto document = ParseHtmlNodes(html, includeInserted, nodes);
  return JoinNodeKeys(nodes);
}

TEST(NodeKeysTextTest, ParsesTheWholeTextNulBytesIncluded) {
  const std::string withNul("<p>a</p>\0<div>b</div>", 21);
  const struct {
    std::string html;
    bool includeInserted;
    std::string keys;
  } cases[] = {
      {"", true, "0:NODE_ELEMENT:html|1:NODE_ELEMENT:head|1:NODE_ELEMENT:body"},
      {"", false, ""},
      {"<p>a</p>", false, "2:NODE_ELEMENT:p|3:NODE_TEXT:"},
      {withNul, false, "2:NODE_ELEMENT:p|3:NODE_TEXT:|2:NODE_ELEMENT:div|3:NODE_TEXT:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.html);
    EXPECT_EQ(GetNodeKeysText(c.html, c.includeInserted), c.keys);
  }
  // ParseHtmlNodes stops at the NUL byte; the text form does not.
  EXPECT_EQ(KeysUpToNul(withNul, false), "2:NODE_ELEMENT:p|3:NODE_TEXT:");
}

}  // namespace
}  // namespace classification
}  // namespace web_analysis
