// Read-ahead over another FileInput: the readers' many small field reads are served from one
// 64 KiB window, so the underlying stream sees one Read per window. Seek, GetPosition and Reset
// keep their meaning (positions are those of the underlying data). Not thread-safe.
#ifndef ENGINE_COMPILER_BUFFERED_FILE_INPUT_H_
#define ENGINE_COMPILER_BUFFERED_FILE_INPUT_H_

#include <vector>

#include "engine/compiler/file_input.h"

namespace phishing {
namespace compiler {

class BufferedFileInput : public FileInput {
 public:
  static constexpr size_t kWindow = 64 * 1024;

  explicit BufferedFileInput(FileInput& base) : m_base(base), m_window(kWindow) {}

  void Seek(uint64_t position) override { m_position = position; }
  uint64_t GetPosition() override { return m_position; }
  uint64_t GetSize() override { return m_base.GetSize(); }
  size_t Read(uint8_t* buffer, size_t size) override;
  void Reset() override { m_position = 0; }

 private:
  void Fill();

  FileInput& m_base;
  std::vector<uint8_t> m_window;
  uint64_t m_windowStart = 0;
  size_t m_windowLength = 0;
  uint64_t m_position = 0;
};

}  // namespace compiler
}  // namespace phishing

#endif  // ENGINE_COMPILER_BUFFERED_FILE_INPUT_H_
