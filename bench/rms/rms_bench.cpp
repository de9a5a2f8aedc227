// The asynchronous verdict-change Send against the fake requester.
// - Latency: the fake's thread completes every check after L = 2 ms. A batch of 1 and of 20
//   checks against a bare sleep of L: both should be about 1.0x, not 20x, since the whole
//   batch is queued before the first wait.
// - Cost per check: completions inline, no latency; Send of 20 checks against 20 serializer
//   round trips (SerializeRequest and DeserializeResponse), which every Send pays anyway.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "bench/ratio_report.h"
#include "engine/rms/qarn_async_rms_request.h"
#include "engine/rms/verdict_change_serialization.h"
#include "testing/fake_host/fake_async_requester.h"
#include "testing/fake_host/fake_binary_serializer.h"

namespace {

using fake_host::FakeAsyncRequester;
using ostrel::mardel::rms::QarnAsyncRmsRequest;

constexpr std::chrono::milliseconds kLatency(2);
constexpr int64_t kChecks = 20;

class CountingHandler : public phishing::rms::IResponseHandler {
 public:
  void OnResponse(uint32_t, bool) override { ++answers; }
  size_t answers = 0;
};

// One Send of `checks` checks by name, each answered ConvertToSilent.
void SendBatch(fake_host::FakeBinarySerializer& serializer, FakeAsyncRequester::Completion mode,
               int64_t checks, std::chrono::microseconds latency) {
  FakeAsyncRequester requester;
  requester.Answers().SetDefault(fake_host::ActionsAnswer(2));
  requester.SetCompletion(mode, latency);
  CountingHandler handler;
  {
    QarnAsyncRmsRequest request(&serializer, nullptr, &requester);
    for (int64_t i = 0; i < checks; ++i) request.AddCheck("rule_" + std::to_string(i));
    request.Send(&handler);
  }
  requester.JoinThread();
  benchmark::DoNotOptimize(handler.answers);
}

// The argument only pairs it with the batch of that size.
void BM_SleepLatency(benchmark::State& state) {
  for (auto _ : state) std::this_thread::sleep_for(kLatency);
}

void BM_SendAfterLatency(benchmark::State& state) {
  fake_host::FakeBinarySerializer serializer;
  for (auto _ : state) {
    SendBatch(serializer, FakeAsyncRequester::Completion::kAfterLatency, state.range(0), kLatency);
  }
}

void BM_SerializerRoundTrip(benchmark::State& state) {
  fake_host::FakeBinarySerializer serializer;
  const qarn::change_verdict::VerdictChangeRequest check{tova::string8_t("rule_7"), 3, 0, 0};
  const std::vector<uint8_t> answer =
      fake_host::FakeBinarySerializer::VerdictChangeResponseBytes(2);
  for (auto _ : state) {
    for (int64_t i = 0; i < kChecks; ++i) {
      const auto bytes = ostrel::mardel::rms::SerializeRequest(check, &serializer);
      benchmark::DoNotOptimize(bytes.data());
      benchmark::DoNotOptimize(ostrel::mardel::rms::DeserializeResponse(
          answer.data(), answer.data() + answer.size(), &serializer));
    }
  }
  state.SetItemsProcessed(state.iterations() * kChecks);
}

// Items are checks: the batch's time divided by its checks.
void BM_SendInline(benchmark::State& state) {
  fake_host::FakeBinarySerializer serializer;
  for (auto _ : state) {
    SendBatch(serializer, FakeAsyncRequester::Completion::kInline, kChecks, {});
  }
  state.SetItemsProcessed(state.iterations() * kChecks);
}

BENCHMARK(BM_SleepLatency)->Arg(1)->Arg(20)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SendAfterLatency)->Arg(1)->Arg(20)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SerializerRoundTrip);
BENCHMARK(BM_SendInline);

}  // namespace

int main(int argc, char** argv) {
  return mardel_bench::RunWithRatios(
      argc, argv,
      {{"BM_SendAfterLatency", "BM_SleepLatency"}, {"BM_SendInline", "BM_SerializerRoundTrip"}});
}
