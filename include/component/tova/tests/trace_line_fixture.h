// Test fixture for the trace writers: a fake tracer, one-line capture and teardown checks.
#ifndef TOVA_TESTS_TRACE_LINE_FIXTURE_H_
#define TOVA_TESTS_TRACE_LINE_FIXTURE_H_

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "testing/fake_host/fake_tracer.h"
#include "tova/trace/trace_stream.h"

namespace tova {
namespace trace {

class TraceLineFixture : public ::testing::Test {
 protected:
  void TearDown() override {
    EXPECT_EQ(tracer.OutstandingRecords(), 0u);
    EXPECT_EQ(tracer.BadCommits(), 0u);
    EXPECT_EQ(tracer.RefCount(), 0);
  }

  // The one line committed at level 300 after `write` filled the stream.
  std::string Line(const std::function<void(TraceStream&)>& write) {
    tracer.Clear();
    TraceRecord record;
    EXPECT_EQ(BeginTraceRecord(record, &tracer, kLevelError), &record);
    TraceStream stream;
    InitTraceStream(stream, record);
    write(stream);
    CommitTraceRecord(stream);
    std::vector<std::string> texts = tracer.Texts();
    return texts.size() == 1 ? texts[0] : "<no line>";
  }

  fake_host::FakeTracer tracer;
};

}  // namespace trace
}  // namespace tova

#endif  // TOVA_TESTS_TRACE_LINE_FIXTURE_H_
