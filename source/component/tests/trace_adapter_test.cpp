#include "source/component/trace_adapter.h"

#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "testing/fake_host/fake_tracer.h"
#include "tova/trace/prefix_tracer.h"

namespace {

TEST(TraceAdapterTest, LevelsOutsideThePassingOnesAreWrittenAt300) {
  const struct {
    int level;
    uint32_t written;
  } cases[] = {{0, 0},     {500, 500},  {700, 700}, {800, 800}, {300, 300},
               {900, 300}, {1000, 300}, {-1, 300},  {600, 300}, {799, 300}};
  fake_host::FakeTracer host;
  {
    auto adapter = std::make_shared<ostrel::TraceAdapter>(host.AsPrimary());
    for (const auto& c : cases) adapter->Trace(std::to_string(c.level).c_str(), c.level);
  }
  auto lines = host.Lines();
  ASSERT_EQ(lines.size(), std::size(cases));
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].text, std::to_string(cases[i].level));
    EXPECT_EQ(lines[i].level, cases[i].written) << cases[i].level;
  }
  EXPECT_EQ(host.RefCount(), 0);
}

TEST(TraceAdapterTest, NullTextOffLevelAndNoTracer) {
  fake_host::FakeTracer host(700);
  {
    std::shared_ptr<ml::ITracer2> adapter =
        std::make_shared<ostrel::TraceAdapter>(host.AsPrimary());
    EXPECT_EQ(host.RefCount(), 1);
    adapter->Trace(nullptr, 500);
    adapter->Trace("dropped", 800);
  }
  ASSERT_EQ(host.Texts(), std::vector<std::string>({"(null)"}));
  EXPECT_EQ(host.RefCount(), 0);
  EXPECT_EQ(host.OutstandingRecords(), 0u);
  ostrel::TraceAdapter silent(nullptr);
  silent.Trace("nothing", 300);
}

TEST(TraceAdapterTest, OverAPrefixTracer) {
  fake_host::FakeTracer host;
  tova::ITracer* prefixed =
      tova::trace::MakePrefixTracer(host.AsPrimary(), tova::string8_t("mardel: "));
  {
    ostrel::TraceAdapter adapter(prefixed);
    adapter.Trace("Loading bases", 800);
  }
  prefixed->Release();
  ASSERT_EQ(host.Lines().size(), 1u);
  EXPECT_EQ(host.Lines()[0].text, "mardel: Loading bases");
  EXPECT_EQ(host.Lines()[0].level, 800u);
  EXPECT_EQ(host.RefCount(), 0);
}

}  // namespace
