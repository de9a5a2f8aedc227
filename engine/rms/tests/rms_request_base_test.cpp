/*
 * Tests the part that cloud requests share: storing checks, numbering them and tracing each one as
 * it is added. AddCheck takes a rule name or a record id, and the index it returns is the position
 * that GetCheck accepts later. The tests compare the stored checks through their text form, which
 * is also the text in the trace. They also cover growth of the storage and running out of memory.
 */
#include "engine/rms/rms_request_base.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "testing/fake_host/fake_binary_serializer.h"
#include "testing/fake_host/fake_tracer.h"
#include "tova/tests/allocation_failure.h"

namespace ostrel {
namespace mardel {
namespace rms {
namespace {

using fake_host::FakeBinarySerializer;
using fake_host::FakeTracer;

// Send belongs to the cloud request classes; the base is tested through this one.
class TestRequest final : public RmsRequestBase {
 public:
  using RmsRequestBase::RmsRequestBase;
  // Needed to make the class concrete; these tests look at the stored checks and never send them.
  void Send(phishing::rms::IResponseHandler*) override {}
};

class RmsRequestBaseTest : public ::testing::Test {
 protected:
  void TearDown() override {
    request.reset();
    EXPECT_EQ(serializer.RefCount(), 0);
    EXPECT_EQ(tracer.RefCount(), 0);
    EXPECT_EQ(tracer.OutstandingRecords(), 0u);
  }

  // Reads the checks back in index order, so one comparison covers content, order and count.
  std::vector<std::string> TextForms() const {
    std::vector<std::string> texts;
    for (size_t i = 0; i < request->GetCheckCount(); ++i) {
      texts.push_back(FormatVerdictChangeRequest(request->GetCheck(i)));
    }
    return texts;
  }

  FakeBinarySerializer serializer;
  FakeTracer tracer{800};
  // Declared last because it is built from the addresses of the two fakes above.
  std::unique_ptr<TestRequest> request = std::make_unique<TestRequest>(&serializer, &tracer);
};

TEST_F(RmsRequestBaseTest, BothOverloadsShareOneNumberingAndTraceEachCheckAt800) {
  EXPECT_EQ(serializer.RefCount(), 1);
  EXPECT_EQ(tracer.RefCount(), 1);
  const std::string forty(40, 'x');
  EXPECT_EQ(request->AddCheck("r1"), 0u);
  EXPECT_EQ(request->AddCheck(uint64_t{0x1f}), 1u);
  EXPECT_EQ(request->AddCheck(uint64_t{0xba7816bf8f01cfea}), 2u);
  EXPECT_EQ(request->AddCheck(forty), 3u);
  // Quotes inside a name are kept as they are, without escaping, as the last expected text shows.
  EXPECT_EQ(request->AddCheck("say \"hi\""), 4u);

  const std::vector<std::string> texts = {
      "VerdictChangeRequest(m_detect_name=\"r1\", m_rec_id=0x0)",
      "VerdictChangeRequest(m_detect_name=\"\", m_rec_id=0x1f)",
      "VerdictChangeRequest(m_detect_name=\"\", m_rec_id=0xba7816bf8f01cfea)",
      "VerdictChangeRequest(m_detect_name=\"" + forty + "\", m_rec_id=0x0)",
      "VerdictChangeRequest(m_detect_name=\"say \"hi\"\", m_rec_id=0x0)",
  };
  EXPECT_EQ(TextForms(), texts);
  const auto lines = tracer.Lines();
  ASSERT_EQ(lines.size(), texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(lines[i].level, 800u);
    EXPECT_EQ(lines[i].text, "AddCheck add " + texts[i]);
  }
  // Both overloads fill in the same type 3 and revision 0, and the stored names carry no allocator
  // of their own.
  for (size_t i = 0; i < request->GetCheckCount(); ++i) {
    EXPECT_EQ(request->GetCheck(i).rec_type, 3u);
    EXPECT_EQ(request->GetCheck(i).rec_revision, 0u);
    EXPECT_FALSE(request->GetCheck(i).detect_name.allocator());
  }
  // Valid indexes end one below the count: with five checks, 4 is the last and 5 throws.
  EXPECT_THROW(request->GetCheck(request->GetCheckCount()), std::out_of_range);
}

TEST_F(RmsRequestBaseTest, NothingIsTracedWhenTheTracerStopsAt700) {
  // 700 is below the 800 that AddCheck traces at, so the lines vanish while the checks are still
  // stored.
  tracer.SetMaxLevel(700);
  request->AddCheck("r1");
  request->AddCheck(uint64_t{1});
  EXPECT_TRUE(tracer.Lines().empty());
  EXPECT_EQ(request->GetCheckCount(), 2u);
}

// Names up to "rule19" fit inside the record itself, so their characters move whenever the storage
// grows. A name that still pointed into the old block would give a wrong text here.
TEST_F(RmsRequestBaseTest, ShortNamesSurviveTheGrowthOfTheChecks) {
  std::vector<std::string> expected;
  for (int i = 0; i < 20; ++i) {
    const std::string name = "rule" + std::to_string(i);
    request->AddCheck(name);
    expected.push_back("VerdictChangeRequest(m_detect_name=\"" + name + "\", m_rec_id=0x0)");
  }
  EXPECT_EQ(TextForms(), expected);
  for (size_t i = 0; i < request->GetCheckCount(); ++i) {
    EXPECT_TRUE(request->GetCheck(i).detect_name.is_inline());
  }
}

TEST_F(RmsRequestBaseTest, ExhaustedMemoryAppendsAndTracesNothing) {
  request->AddCheck("first");
  tracer.Clear();
  // The first allocation is the long name's buffer; for a short name, the growth of the checks.
  for (const std::string& name : {std::string(40, 'x'), std::string("short")}) {
    const size_t count = request->GetCheckCount();
    allocation_failure::Arm(1);
    EXPECT_THROW(request->AddCheck(name), std::bad_alloc);
    // Proves that the armed failure was really hit; otherwise the test could pass without testing
    // it.
    EXPECT_FALSE(allocation_failure::FailureUnused());
    allocation_failure::Disarm();
    EXPECT_EQ(request->GetCheckCount(), count);
    EXPECT_EQ(allocation_failure::LiveTrackedBlocks(), 0u);
    EXPECT_TRUE(tracer.Lines().empty());
  }
  // Failed calls use up no number: "first" has 0, so the next check gets 1.
  EXPECT_EQ(request->AddCheck("next"), 1u);
}

}  // namespace
}  // namespace rms
}  // namespace mardel
}  // namespace ostrel
