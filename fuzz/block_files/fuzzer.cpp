// Any bytes as a hash file or a data file (first byte: bit 0 picks the file, bits 1-3 a short-read
// limit). Every input ends in records or in exactly one exception.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "engine/compiler/database_reader.h"
#include "engine/compiler/memory_file_input.h"
#include "engine/compiler/tests/recording_compiler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  bool hashFile = (data[0] & 1) == 0;
  size_t maxRead = (data[0] >> 1) & 7;
  phishing::compiler::MemoryFileInput input(std::string(reinterpret_cast<const char*>(data + 1), size - 1), maxRead);
  phishing::compiler::RecordingCompiler compiler;
  phishing::compiler::DatabaseReader reader;
  try {
    if (hashFile) {
      reader.ReadHashFile(input, compiler);
    } else {
      reader.ReadDataFile(input, compiler);
    }
  } catch (const std::exception&) {
  }
  return 0;
}
