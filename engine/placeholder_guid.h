// The placeholder that marks varying texts and attribute values in template HTML texts: the
// template generator writes it, node templates read it. A constant; any thread.
#ifndef ENGINE_PLACEHOLDER_GUID_H_
#define ENGINE_PLACEHOLDER_GUID_H_

#include <string_view>

namespace web_analysis {
namespace classification {

constexpr std::string_view PlaceholderGuid() { return "{0D602327-2D50-2DB2-B5B0-992AADDF832E}"; }

}  // namespace classification
}  // namespace web_analysis

#endif  // ENGINE_PLACEHOLDER_GUID_H_
