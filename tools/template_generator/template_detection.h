// Template detection over pages of one structure (one node-keys text): every ordered pair is
// compared node by node, the usable comparisons become Differences of the first page, and
// MergeCandidates turns them into candidate groups. Offline, on the caller's thread; the tracer
// may be empty.
#ifndef TOOLS_TEMPLATE_GENERATOR_TEMPLATE_DETECTION_H_
#define TOOLS_TEMPLATE_GENERATOR_TEMPLATE_DETECTION_H_

#include <memory>
#include <vector>

#include "engine/ml_tracer.h"
#include "tools/template_generator/candidate_group.h"
#include "tools/template_generator/html.h"
#include "tools/template_generator/settings.h"

namespace web_analysis {
namespace classification {

// Traces "Templates detection..." at level 700, then appends the groups to `out`. Pages whose
// node lists cannot be paired end it with the comparison's std::runtime_error, `out` unchanged.
void DetectTemplates(const Settings& settings, const std::vector<HtmlPtr>& pages,
                     CandidateGroups& out, const std::shared_ptr<ml::ITracer2>& tracer);

}  // namespace classification
}  // namespace web_analysis

#endif  // TOOLS_TEMPLATE_GENERATOR_TEMPLATE_DETECTION_H_
