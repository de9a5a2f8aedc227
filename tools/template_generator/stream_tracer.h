// StreamTracer: the template_generator program's tracer. Writes each trace up to a highest
// level as one line "LEVEL TEXT" to a stream (standard error). Used by the run's one thread.
#ifndef TOOLS_TEMPLATE_GENERATOR_STREAM_TRACER_H_
#define TOOLS_TEMPLATE_GENERATOR_STREAM_TRACER_H_

#include <ostream>

#include "engine/ml_tracer.h"

namespace template_generator {

class StreamTracer : public ml::ITracer2 {
 public:
  StreamTracer(std::ostream& out, int maxLevel) : m_out(out), m_maxLevel(maxLevel) {}

  void Trace(const char* text, int level) override {
    if (level <= m_maxLevel) m_out << level << ' ' << text << '\n' << std::flush;
  }

 private:
  std::ostream& m_out;
  int m_maxLevel;
};

}  // namespace template_generator

#endif  // TOOLS_TEMPLATE_GENERATOR_STREAM_TRACER_H_
