// The HTML session's body collection: 10 MiB of real HTML appended in 4 KiB chunks with the
// host at level 800 (the level-700 chunk line is written, the level-900 copy is not), against
// std::string appends of the same chunks. And the cost of a repeated GetVerdict of a phishing
// page (cached provider, statistics JSON built anew, no check).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/page_text.h"
#include "bench/ratio_report.h"
#include "engine/check_result.h"
#include "engine/mardel_session.h"
#include "host_api/tova/itracer.h"
#include "source/component/html_session.h"
#include "tova/object/object_impl.h"
#include "tova/object/object_ptr.h"

namespace {

// The append loops take a full chunk at each offset and don't clip the last one, so the body's
// length must be a multiple of kChunkSize: 10,485,760 / 4,096 = 2,560 chunks, with no tail.
constexpr size_t kBodySize = 10 * 1024 * 1024;
constexpr size_t kChunkSize = 4096;

// A host tracer with a level source: records up to its level are accepted into one buffer.
class BenchTracer : public tova::ITracer, public tova::trace::ITraceLevelSource {
 public:
  explicit BenchTracer(uint32_t maxLevel) : m_maxLevel(maxLevel) {}
  // Constant counts, because the tracer lives on the benchmark's stack: a Release never destroys
  // it, and it must be declared before the session that uses it so that it dies later.
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  tova::result_code_t QueryInterface(tova::iid_t iid, void** out) override {
    // The cast picks the second base's subobject; storing plain `this` in a void* would hand the
    // caller the wrong vtable. No reference is taken, as the counts are constant.
    if (iid == tova::trace::ITraceLevelSource::IID) {
      *out = static_cast<tova::trace::ITraceLevelSource*>(this);
      return tova::sOk;
    }
    *out = nullptr;
    return tova::eInterfaceNotSupported;
  }
  tova::result_code_t AllocRecord(uint32_t level, char** record, size_t size) override {
    // Every accepted record gets the same 65,536-byte buffer, so a record has to be finished
    // before the next is allocated. A refusal leaves *record untouched: with a maximum of 500,
    // level 700 is refused.
    if (level > m_maxLevel || size > sizeof(m_buffer)) return tova::eNotMatched;
    *record = m_buffer;
    return tova::sOk;
  }
  tova::result_code_t CommitRecord(char* buffer, size_t length) override {
    benchmark::DoNotOptimize(buffer);
    benchmark::DoNotOptimize(length);
    return tova::sOk;
  }
  // Gives out the member's address, valid only while the tracer lives.
  const uint32_t* GetMaxLevel() override { return &m_maxLevel; }

 private:
  uint32_t m_maxLevel;
  char m_buffer[1 << 16];
};

// Stands in for the engine: it ignores the page and returns the same phishing result each time, so
// the timings hold no matching work. The triggered item is filed under the name of the triggered
// match.
class PhishingEngineSession : public phishing::IMardelSession {
 public:
  phishing::CheckResult Check(const std::shared_ptr<web_analysis::WebDataExtractor>&,
                              uint32_t) override {
    phishing::CheckResult result;
    result.verdict = phishing::PHISHING;
    result.triggeredMatches = {"matchHasSubstringsNormalized"};
    result.triggeredRules.push_back({"rule", phishing::Color::Black});
    result.triggeredItems["matchHasSubstringsNormalized"] = {"verify your account"};
    return result;
  }
};

tova::ObjectPtr<ostrel::mardel::IHtmlSession> NewSession(tova::ITracer* tracer) {
  return tova::ObjectPtr<ostrel::mardel::IHtmlSession>::Adopt(
      tova::MakeObject<ostrel::mardel::HtmlSession>(
          "https://evil.example/login", std::make_unique<PhishingEngineSession>(),
          phishing::DatabaseInfo{8, 1700000000, "bench"}, nullptr, nullptr, false, tracer)
          ->Primary());
}

const std::string& Body() {
  static const std::string body = bench::PageText(kBodySize);
  return body;
}

// Each iteration starts a new session, so the body grows from empty; creating and destroying the
// session is part of the measured time.
void BM_AddHtmlChunk(benchmark::State& state) {
  const std::string& body = Body();
  BenchTracer tracer(800);
  const auto* bytes = reinterpret_cast<const uint8_t*>(body.data());
  for (auto _ : state) {
    auto session = NewSession(&tracer);
    for (size_t at = 0; at < body.size(); at += kChunkSize) {
      session->AddHtmlChunk({bytes + at, bytes + at + kChunkSize});
    }
    benchmark::DoNotOptimize(session.get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_AddHtmlChunk)->Unit(benchmark::kMillisecond);

// The string is not reserved, so the reallocations of its growth count in the baseline.
void BM_StringAppend(benchmark::State& state) {
  const std::string& body = Body();
  for (auto _ : state) {
    std::string collected;
    for (size_t at = 0; at < body.size(); at += kChunkSize) {
      collected.append(body.data() + at, kChunkSize);
    }
    benchmark::DoNotOptimize(collected.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_StringAppend)->Unit(benchmark::kMillisecond);

// The whole 64 KiB page goes in as one chunk, and the first GetVerdict runs before the loop so
// that its check stays out of the timing. If it fails, SkipWithError keeps the loop from running.
void BM_SecondGetVerdict(benchmark::State& state) {
  BenchTracer tracer(500);
  auto session = NewSession(&tracer);
  const std::string page = Body().substr(0, 64 * 1024);
  const auto* bytes = reinterpret_cast<const uint8_t*>(page.data());
  session->AddHtmlChunk({bytes, bytes + page.size()});
  ostrel::mardel::HtmlSessionVerdict verdict;
  if (session->GetVerdict(&verdict) != tova::sOk) state.SkipWithError("first verdict failed");
  for (auto _ : state) {
    session->GetVerdict(&verdict);
    benchmark::DoNotOptimize(verdict.statistics.data());
  }
}
BENCHMARK(BM_SecondGetVerdict)->Unit(benchmark::kNanosecond);

}  // namespace

// The pair is matched by text, so renaming a benchmark function means changing its name here too.
int main(int argc, char** argv) {
  return mardel_bench::RunWithRatios(argc, argv, {{"BM_AddHtmlChunk", "BM_StringAppend"}});
}
