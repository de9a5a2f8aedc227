/*
 * Refuses every absorption and merge without reading the arguments, so a group passed for the
 * output keeps its contents.
 */
#include "tools/template_generator/variation_group.h"

namespace web_analysis {
namespace classification {

bool AbsorbVariationGroup(const VariationGroup&, const VariationGroup&) { return false; }

bool MergeVariationGroups(const VariationGroup&, const VariationGroup&, VariationGroup&,
                          const strings::Counters&) {
  return false;
}

}  // namespace classification
}  // namespace web_analysis
