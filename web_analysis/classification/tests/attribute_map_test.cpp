/*
 * Checks what CollectAttributes reports for elements parsed from small pages: the names kept and
 * their order, the values with their source offsets, and the empty result for other node kinds.
 * Each test keeps its document alive while it reads nodes, since the handles point into the parsed
 * tree.
 */
#include "web_analysis/classification/attribute_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gumbo_query/document.h"

namespace web_analysis {
namespace classification {
namespace {

using GumboQuery::CDocument;
using GumboQuery::CNode;

// The parser supplies html, head and body even when the markup omits them, so child 1 of the root
// is body.
CNode FirstBodyChild(const CDocument& document) { return document.Root().ChildAt(1).ChildAt(0); }

// Returns the keys in the map's own order, so comparing the result also tests sorting.
std::vector<std::string> Names(const AttributeMap& map) {
  std::vector<std::string> names;
  for (const auto& [name, info] : map) {
    EXPECT_EQ(info.name, name);
    EXPECT_TRUE(info.present);
    names.push_back(name);
  }
  return names;
}

// Only a leading "wfd-" drops an attribute: "wfd" lacks the hyphen and "data-wfd-y" has the text
// further in, so both stay.
TEST(AttributeMapTest, LeavesOutToolAttributesAndOrdersByName) {
  const std::string html = "<a wfd-x=1 wfd-=2 wfd=3 data-wfd-y=4 href>";
  CDocument document;
  document.Parse(html);
  AttributeMap map = CollectAttributes(FirstBodyChild(document));
  EXPECT_EQ(Names(map), (std::vector<std::string>{"data-wfd-y", "href", "wfd"}));

  const AttributeInfo& href = map.at("href");
  EXPECT_TRUE(href.noValue);
  EXPECT_EQ(href.value, "");
  EXPECT_EQ(href.valueStart, 0u);
  EXPECT_EQ(href.valueEnd, 0u);

  const AttributeInfo& wfd = map.at("wfd");
  EXPECT_FALSE(wfd.noValue);
  EXPECT_EQ(wfd.value, "3");
  // Adding 4 skips "wfd="; the unquoted value spans offsets 22 to 23, end exclusive.
  EXPECT_EQ(wfd.valueStart, html.find("wfd=3") + 4);
  EXPECT_EQ(wfd.valueEnd, wfd.valueStart + 1);
}

TEST(AttributeMapTest, EmptyQuotedValueIsAValue) {
  const std::string html = "<input value=\"\" disabled NAME='Q'>";
  CDocument document;
  document.Parse(html);
  AttributeMap map = CollectAttributes(FirstBodyChild(document));
  EXPECT_EQ(Names(map), (std::vector<std::string>{"disabled", "name", "value"}));
  EXPECT_FALSE(map.at("value").noValue);
  EXPECT_TRUE(map.at("disabled").noValue);
  EXPECT_EQ(map.at("name").value, "Q");
  // Quoted values: the offsets cover the quotes as the parser records them.
  EXPECT_EQ(
      html.substr(map.at("name").valueStart, map.at("name").valueEnd - map.at("name").valueStart)
          .find('Q'),
      1u);
}

TEST(AttributeMapTest, NodesOtherThanElementsGiveAnEmptyMap) {
  CDocument document;
  document.Parse("<p id=a>t<template id=b></template></p>");
  CNode p = FirstBodyChild(document);
  EXPECT_EQ(Names(CollectAttributes(p)), std::vector<std::string>{"id"});
  EXPECT_TRUE(CollectAttributes(p.ChildAt(0)).empty());
  // Makes sure the next empty map comes from a template that carries an id, not from another
  // child.
  ASSERT_EQ(p.ChildAt(1).Type(), CNode::NODE_TEMPLATE);
  EXPECT_TRUE(CollectAttributes(p.ChildAt(1)).empty());
  EXPECT_TRUE(CollectAttributes(document.Root().Parent()).empty());
}

}  // namespace
}  // namespace classification
}  // namespace web_analysis
