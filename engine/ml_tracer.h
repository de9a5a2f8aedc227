// The tracer of the engine classes: one text line at a level (300 errors, 500 warnings,
// 700 progress and verdict lines, 800 details). Held by shared pointer; an empty pointer means
// no tracing. Implementations may be called from any thread.
//
// Traceability is the base through which engine classes hold that pointer; TraceLine writes
// lines at one fixed level. Both are plain values used by the thread of their owner.
#ifndef ENGINE_ML_TRACER_H_
#define ENGINE_ML_TRACER_H_

#include <memory>
#include <string>
#include <utility>

namespace ml {

class ITracer2 {
 public:
  virtual void Trace(const char* text, int level) = 0;
  // False when a line at `level` would be dropped now, so that a writer can skip building it.
  virtual bool IsLevelOn(int /*level*/) const noexcept { return true; }
  virtual ~ITracer2() = default;
};

class Traceability {
 public:
  explicit Traceability(std::shared_ptr<ITracer2> tracer = nullptr) : m_tracer(std::move(tracer)) {}

  // The held tracer; empty when nothing is to be traced.
  const std::shared_ptr<ITracer2>& GetTracer() const { return m_tracer; }
  ITracer2* Tracer() const { return m_tracer.get(); }
  // The held tracer when a line at `level` would be written now; null otherwise.
  ITracer2* Tracer(int level) const {
    return m_tracer && m_tracer->IsLevelOn(level) ? m_tracer.get() : nullptr;
  }

 private:
  std::shared_ptr<ITracer2> m_tracer;
};

// Writes lines through one tracer at one level. Build a line only when a tracer is set.
class TraceLine {
 public:
  TraceLine(ITracer2& tracer, int level) : m_tracer(&tracer), m_level(level) {}

  void Write(const char* text) const { m_tracer->Trace(text, m_level); }
  void Write(const std::string& text) const { Write(text.c_str()); }
  int Level() const { return m_level; }

 private:
  ITracer2* m_tracer;
  int m_level;
};

}  // namespace ml

#endif  // ENGINE_ML_TRACER_H_
