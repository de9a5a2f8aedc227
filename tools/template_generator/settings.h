// Settings: the limits of one template generation run, made by the caller and passed by
// reference to every stage. A plain record; it belongs to the caller's thread.
#ifndef TOOLS_TEMPLATE_GENERATOR_SETTINGS_H_
#define TOOLS_TEMPLATE_GENERATOR_SETTINGS_H_

#include <cstdint>

namespace web_analysis {
namespace classification {

struct Settings {
  // Longest attribute value (bytes, quotes not counted) that may vary; a 64-bit slot of which
  // the comparison reads the low 32 bits as a signed value.
  uint64_t maxAttributeValueLength = 0;
  // Longest text (after line normalisation) that may vary.
  uint64_t maxTextLength = 0;
  // Most attribute spans and most text spans one difference may hold.
  uint64_t maxAttributePositions = 0;
  uint64_t maxTextPositions = 0;
  // Fewest pages of a candidate group, the reference page included.
  uint64_t minHtmlsAtGroup = 0;
  // Fewest distinct registrable domains among a template's pages.
  uint64_t minOrgDomains = 0;
  // Fewest nodes of a candidate group's reference page.
  uint64_t minNodesAtHtml = 0;
  // Copied with the record; nothing depends on it.
  uint32_t reserved = 0;
};

}  // namespace classification
}  // namespace web_analysis

#endif  // TOOLS_TEMPLATE_GENERATOR_SETTINGS_H_
