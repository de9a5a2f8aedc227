// The tracer of the engine classes: one text line at a level (300 errors, 500 warnings,
// 700 progress and verdict lines, 800 details). Held by shared pointer; an empty pointer means
// no tracing. Implementations may be called from any thread.
#ifndef ENGINE_ML_TRACER_H_
#define ENGINE_ML_TRACER_H_

namespace ml {

class ITracer2 {
 public:
  virtual void Trace(const char* text, int level) = 0;
  virtual ~ITracer2() = default;
};

}  // namespace ml

#endif  // ENGINE_ML_TRACER_H_
