// The Differences' merge pass and the candidate passes against the plain algorithm they
// replace (testing/plain_selection.h), on random Differences. Span lists come unsorted, with
// repeated spans and equal lists; pages overlap, and some ids come as two records, so that which
// record a set keeps shows too.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "tools/template_generator/candidate_group.h"
#include "tools/template_generator/difference_selection.h"
#include "tools/template_generator/testing/plain_selection.h"

namespace web_analysis {
namespace classification {
namespace {

using template_generator_testing::PlainMerge;
using template_generator_testing::PlainMergeCandidates;

// Spans with their flag, and the page records themselves, in order.
using Shown =
    std::tuple<std::vector<std::tuple<uint64_t, uint64_t, bool>>,
               std::vector<std::tuple<uint64_t, uint64_t, bool>>, std::vector<const Html*>>;

std::vector<std::tuple<uint64_t, uint64_t, bool>> Show(const std::vector<Position>& positions) {
  std::vector<std::tuple<uint64_t, uint64_t, bool>> shown;
  for (const Position& p : positions) shown.emplace_back(p.start, p.end, p.quoted);
  return shown;
}

Shown Show(const Difference& difference) {
  std::vector<const Html*> pages;
  for (const HtmlPtr& page : difference.pages) pages.push_back(page.get());
  return {Show(difference.attributePositions), Show(difference.textPositions), pages};
}

std::vector<Shown> Show(const std::vector<Difference>& differences) {
  std::vector<Shown> shown;
  for (const Difference& difference : differences) shown.push_back(Show(difference));
  return shown;
}

std::vector<std::pair<const Html*, Shown>> Show(const CandidateGroups& groups) {
  std::vector<std::pair<const Html*, Shown>> shown;
  for (const CandidateGroup& group : groups) {
    shown.emplace_back(group.html.get(), Show(Difference{group.attributePositions,
                                                         group.textPositions, group.pages}));
  }
  return shown;
}

std::vector<std::pair<const Html*, std::vector<Shown>>> Show(
    const std::vector<PageDifferences>& records) {
  std::vector<std::pair<const Html*, std::vector<Shown>>> shown;
  for (const PageDifferences& record : records) {
    shown.emplace_back(record.html.get(), Show(record.differences));
  }
  return shown;
}

class RandomDifferences {
 public:
  explicit RandomDifferences(uint32_t seed) : m_random(seed) {
    for (uint64_t id = 0; id < 12; ++id) m_pages.push_back(std::make_shared<Html>(id, ""));
    // A second record for a few ids.
    for (uint64_t id = 0; id < 3; ++id) m_pages.push_back(std::make_shared<Html>(id, ""));
  }

  uint64_t Below(uint64_t bound) { return m_random() % bound; }

  std::vector<Difference> Differences(size_t count) {
    std::vector<Difference> differences;
    for (size_t i = 0; i < count; ++i) {
      // Copies of an earlier Difference make equal span lists.
      if (!differences.empty() && Below(3) == 0) {
        Difference copy = differences[Below(differences.size())];
        copy.pages = Pages();
        differences.push_back(std::move(copy));
        continue;
      }
      differences.push_back(Difference{Spans(true), Spans(false), Pages()});
    }
    return differences;
  }

  Settings Limits() {
    Settings settings;
    settings.maxAttributePositions = Below(6);
    settings.maxTextPositions = Below(6);
    settings.minHtmlsAtGroup = Below(4);
    return settings;
  }

  HtmlPtr Page() { return m_pages[Below(m_pages.size())]; }

 private:
  // Up to four of six spans, mostly in order; now and then shuffled or with a span repeated.
  std::vector<Position> Spans(bool quoted) {
    std::vector<Position> spans;
    for (uint64_t span = 0; span < 6; ++span) {
      if (Below(3) == 0 && spans.size() < 4) spans.push_back({span * 10, span * 10 + 4, quoted});
    }
    if (!spans.empty() && Below(5) == 0) spans.push_back(spans[Below(spans.size())]);
    if (Below(5) == 0) std::shuffle(spans.begin(), spans.end(), m_random);
    return spans;
  }

  HtmlSet Pages() {
    HtmlSet pages;
    const uint64_t count = Below(4);
    for (uint64_t i = 0; i < count; ++i) pages.insert(Page());
    return pages;
  }

  std::mt19937 m_random;
  std::vector<HtmlPtr> m_pages;
};

TEST(SelectionDifferentialTest, MergeAgreesWithAskingEveryTwoItems) {
  for (uint32_t seed = 0; seed < 2000; ++seed) {
    RandomDifferences random(seed);
    const std::vector<Difference> items = random.Differences(random.Below(14));
    const Settings settings = random.Limits();
    ASSERT_EQ(Show(MergeDifferenceItems(items, settings)), Show(PlainMerge(items, settings)))
        << "seed " << seed;
  }
}

TEST(SelectionDifferentialTest, CandidatePassesAgreeWithSelectingAnewEachPass) {
  for (uint32_t seed = 0; seed < 1000; ++seed) {
    RandomDifferences random(seed);
    std::vector<PageDifferences> records(random.Below(5));
    for (PageDifferences& record : records) {
      record.html = random.Page();
      record.differences = random.Differences(random.Below(10));
    }
    const Settings settings = random.Limits();
    std::vector<PageDifferences> plainRecords = records;
    CandidateGroups out;
    CandidateGroups plainOut;
    MergeCandidates(settings, records, out);
    PlainMergeCandidates(settings, plainRecords, plainOut);
    ASSERT_EQ(Show(out), Show(plainOut)) << "seed " << seed;
    ASSERT_EQ(Show(records), Show(plainRecords)) << "seed " << seed;
  }
}

}  // namespace
}  // namespace classification
}  // namespace web_analysis
