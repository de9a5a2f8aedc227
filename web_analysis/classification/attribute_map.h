// Attribute maps: the attributes of one element by name, in byte-wise name order, by default
// without those whose names begin with "wfd-". Free functions without state; any thread may call
// them on a document it holds.
#ifndef WEB_ANALYSIS_CLASSIFICATION_ATTRIBUTE_MAP_H_
#define WEB_ANALYSIS_CLASSIFICATION_ATTRIBUTE_MAP_H_

#include <cstdint>
#include <map>
#include <string>

#include "gumbo_query/node.h"

namespace web_analysis {
namespace classification {

struct AttributeInfo {
  std::string name;
  // Empty, with both offsets 0, for an attribute written without a value.
  std::string value;
  uint64_t valueStart = 0;
  uint64_t valueEnd = 0;
  // True for every attribute a map holds.
  bool present = false;
  bool noValue = false;
};

using AttributeMap = std::map<std::string, AttributeInfo>;

// The attributes of an element; an empty map for every other node.
AttributeMap CollectAttributes(const GumboQuery::CNode& node);
// The same with the "wfd-..." attributes included.
AttributeMap CollectAllAttributes(const GumboQuery::CNode& node);

}  // namespace classification
}  // namespace web_analysis

#endif  // WEB_ANALYSIS_CLASSIFICATION_ATTRIBUTE_MAP_H_
