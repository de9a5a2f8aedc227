/*
 * Checks what reaches a fake host tracer when lines are traced through TraceAdapter: the text, the
 * level it is written at, and whether a record is asked for at all. The adapter is put over the
 * host directly, over a prefix tracer and over no tracer, because the place where a level is
 * refused differs between them. Adapters live in inner scopes, so that the reference counts read
 * afterwards show that their references were given back.
 */
#include "source/component/trace_adapter.h"

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "host_api/tova/iprefix_tracer.h"
#include "testing/fake_host/fake_object.h"
#include "testing/fake_host/fake_tracer.h"
#include "tova/trace/prefix_tracer.h"

namespace {

// The adapter matches levels exactly and not by range: 799 is written at 300 although 800 passes,
// and -1 goes to 300 before it could turn into a huge unsigned value.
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
    // The limit of 700 belongs to the host here: over a tracer that is not a prefix tracer the
    // adapter lets 800 through and the host refuses the record.
    adapter->Trace("dropped", 800);
  }
  ASSERT_EQ(host.Texts(), std::vector<std::string>({"(null)"}));
  EXPECT_EQ(host.RefCount(), 0);
  EXPECT_EQ(host.OutstandingRecords(), 0u);
  // With a null tracer IsLevelOn is false for any level, so Trace returns before a record is
  // begun.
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
  // Gives back the reference from MakePrefixTracer; the adapter's own went with its scope, so the
  // host's count can fall to zero.
  prefixed->Release();
  ASSERT_EQ(host.Lines().size(), 1u);
  EXPECT_EQ(host.Lines()[0].text, "mardel: Loading bases");
  EXPECT_EQ(host.Lines()[0].level, 800u);
  EXPECT_EQ(host.RefCount(), 0);
}

// A prefix tracer (no prefix) over a host tracer that counts the records asked of it.
class CountingPrefixTracer
    : public fake_host::FakeObject<tova::ITracer, tova::trace::IPrefixTracer> {
 public:
  // Keeps a plain pointer without a reference, so the host must outlive this object.
  explicit CountingPrefixTracer(tova::ITracer* host) : m_host(host) {}
  tova::result_code_t AllocRecord(uint32_t level, char** record, size_t size) override {
    ++allocCalls;
    return m_host->AllocRecord(level, record, size);
  }
  tova::result_code_t CommitRecord(char* buffer, size_t length) override {
    return m_host->CommitRecord(buffer, length);
  }
  const tova::string8_t* GetPrefix() override { return &m_prefix; }
  tova::ITracer* GetTracer() override { return m_host; }

  size_t allocCalls = 0;

 private:
  tova::ITracer* m_host;
  tova::string8_t m_prefix;
};

// Over a prefix tracer the adapter knows the live level the prefix tracer refuses records
// above: such lines are off and make no call; over any other tracer the tracer decides.
TEST(TraceAdapterTest, LevelsAboveTheLiveMaximumAreOffOverAPrefixTracer) {
  fake_host::FakeTracer host(500);
  host.OfferLevelSource(true);
  CountingPrefixTracer prefixed(host.AsPrimary());
  {
    auto adapter = std::make_shared<ostrel::TraceAdapter>(prefixed.AsPrimary());
    const ml::Traceability holder(adapter);
    EXPECT_TRUE(adapter->IsLevelOn(500));
    EXPECT_TRUE(adapter->IsLevelOn(0));
    EXPECT_TRUE(adapter->IsLevelOn(900));  // written at 300
    EXPECT_FALSE(adapter->IsLevelOn(700));
    EXPECT_EQ(holder.Tracer(700), nullptr);
    EXPECT_EQ(holder.Tracer(500), adapter.get());
    adapter->Trace("off", 800);
    EXPECT_EQ(prefixed.allocCalls, 0u);
    adapter->Trace("on", 500);
    // The adapter holds a pointer to the maximum, so 800 passes from here on without a new
    // adapter.
    host.SetMaxLevel(800);  // the level is read live
    EXPECT_TRUE(adapter->IsLevelOn(800));
    adapter->Trace("raised", 800);
  }
  EXPECT_EQ(host.Texts(), std::vector<std::string>({"on", "raised"}));
  EXPECT_EQ(prefixed.allocCalls, 2u);
  EXPECT_EQ(prefixed.RefCount(), 0);

  fake_host::FakeTracer direct(500);
  direct.OfferLevelSource(true);
  EXPECT_TRUE(ostrel::TraceAdapter(direct.AsPrimary()).IsLevelOn(800));
  EXPECT_FALSE(ostrel::TraceAdapter(nullptr).IsLevelOn(0));
  EXPECT_EQ(ml::Traceability().Tracer(0), nullptr);
  EXPECT_EQ(host.RefCount(), 0);
}

}  // namespace
