// The Differences' merge pass and the candidate passes against the plain algorithm they
// replace (testing/plain_selection.h), on random Differences. Span lists come unsorted, with
// repeated spans and equal lists; pages overlap, and some ids come as two records, so that which
// record a set keeps shows too.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <random>
#include <set>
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
  // Half the seeds keep every span list in order without repeats, as the comparisons make
  // them; the others now and then shuffle a list or repeat a span. A few seeds draw from so
  // many spans that one kind of them needs more than 64 bits.
  explicit RandomDifferences(uint32_t seed)
      : m_random(seed), m_ordered(seed % 2 == 0), m_spans(seed % 10 == 0 ? 200 : 6) {
    for (uint64_t id = 0; id < 12; ++id) m_pages.push_back(std::make_shared<Html>(id, ""));
    // A second record for a few ids.
    for (uint64_t id = 0; id < 3; ++id) m_pages.push_back(std::make_shared<Html>(id, ""));
  }

  uint64_t Below(uint64_t bound) { return m_random() % bound; }

  // Up to `most` of them; 20 to 20 + `moreOfMany` where many spans are drawn from.
  std::vector<Difference> Differences(size_t most, size_t moreOfMany) {
    const size_t count = m_spans > 6 ? 20 + Below(moreOfMany + 1) : Below(most);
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
    settings.maxAttributePositions = Below(m_spans > 6 ? 10 : 6);
    settings.maxTextPositions = Below(m_spans > 6 ? 10 : 6);
    settings.minHtmlsAtGroup = Below(4);
    return settings;
  }

  HtmlPtr Page() { return m_pages[Below(m_pages.size())]; }

 private:
  // Up to four spans in order, up to eight of many.
  std::vector<Position> Spans(bool quoted) {
    std::set<uint64_t> picked;
    const uint64_t count = Below(m_spans > 6 ? 9 : 5);
    while (picked.size() < count) picked.insert(Below(m_spans));
    std::vector<Position> spans;
    for (uint64_t span : picked) spans.push_back({span * 10, span * 10 + 4, quoted});
    if (m_ordered) return spans;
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
  bool m_ordered;
  uint64_t m_spans;
  std::vector<HtmlPtr> m_pages;
};

TEST(SelectionDifferentialTest, MergeAgreesWithAskingEveryTwoItems) {
  for (uint32_t seed = 0; seed < 1500; ++seed) {
    RandomDifferences random(seed);
    const std::vector<Difference> items = random.Differences(14, 20);
    const Settings settings = random.Limits();
    ASSERT_EQ(Show(MergeDifferenceItems(items, settings)), Show(PlainMerge(items, settings)))
        << "seed " << seed;
  }
}

TEST(SelectionDifferentialTest, CandidatePassesAgreeWithSelectingAnewEachPass) {
  for (uint32_t seed = 0; seed < 500; ++seed) {
    RandomDifferences random(seed);
    std::vector<PageDifferences> records(random.Below(5));
    for (PageDifferences& record : records) {
      record.html = random.Page();
      record.differences = random.Differences(10, 0);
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
