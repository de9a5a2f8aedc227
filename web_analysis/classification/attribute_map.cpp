/*
 * Copies an element's attributes, with their values and source offsets, into a map by name; both
 * public functions run the same loop and differ only in whether prefixed names are skipped.
 */
#include "web_analysis/classification/attribute_map.h"

#include <string_view>
#include <utility>

namespace web_analysis {
namespace classification {

using GumboQuery::CNode;

namespace {

// Attributes whose names begin with this are left out of every map.
constexpr std::string_view kLeftOutPrefix = "wfd-";

bool IsLeftOut(std::string_view name) {
  // substr shortens itself to the name's length, so a name shorter than the prefix simply compares
  // unequal.
  return name.substr(0, kLeftOutPrefix.size()) == kLeftOutPrefix;
}

AttributeMap Collect(const CNode& node, bool leaveOutPrefixed) {
  AttributeMap attributes;
  if (node.Type() != CNode::NODE_ELEMENT) return attributes;
  for (uint64_t i = 0; i < node.AttributeCount(); ++i) {
    std::string name = node.AttributeName(i);
    if (leaveOutPrefixed && IsLeftOut(name)) continue;
    AttributeInfo& info = attributes[name];
    // The name is moved only after it has served as the key above, which copied it.
    info.name = std::move(name);
    info.present = true;
    if (node.AttributeHasValue(i)) {
      info.value = node.AttributeValue(i);
      info.valueStart = node.AttributeValueStart(i);
      info.valueEnd = node.AttributeValueEnd(i);
    } else {
      // Value and offsets keep their defaults here, so this flag marks the missing value.
      info.noValue = true;
    }
  }
  return attributes;
}

}  // namespace

AttributeMap CollectAttributes(const CNode& node) { return Collect(node, true); }

AttributeMap CollectAllAttributes(const CNode& node) { return Collect(node, false); }

}  // namespace classification
}  // namespace web_analysis
