#include "source/component/io_adaptor.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <utility>

namespace ostrel {
namespace mardel {

namespace {

constexpr uint32_t kMaxStreamRead = std::numeric_limits<uint32_t>::max();

}  // namespace

IoAdaptor::IoAdaptor(tova::ObjectPtr<tova::IIO> io) noexcept : m_io(std::move(io)) {}

void IoAdaptor::Seek(uint64_t position) {
  if (m_io->Seek(tova::IIO::kSeekBegin, static_cast<int64_t>(position), nullptr) < 0) {
    throw std::runtime_error("IoAdapter: could not seek!");
  }
}

uint64_t IoAdaptor::GetPosition() {
  uint64_t position = 0;
  if (m_io->GetPosition(&position) < 0) {
    throw std::runtime_error("IoAdapter: could not get position!");
  }
  return position;
}

uint64_t IoAdaptor::GetSize() {
  uint64_t size = 0;
  if (m_io->GetSize(&size) < 0) throw std::runtime_error("IoAdapter: could not get size!");
  return size;
}

// A stream may deliver fewer bytes than asked: read on until the buffer is full or the data has
// ended. A read that delivers nothing is the end of the data when the position has reached the
// size, and a failing stream otherwise.
size_t IoAdaptor::Read(uint8_t* buffer, size_t size) {
  if (buffer == nullptr || size == 0) return 0;
  if (GetPosition() >= GetSize()) throw phishing::compiler::FileEndedException();
  size_t done = 0;
  while (done < size) {
    const uint32_t ask = static_cast<uint32_t>(std::min<size_t>(size - done, kMaxStreamRead));
    uint32_t count = 0;
    if (m_io->Read(buffer + done, ask, &count) < 0 || count > ask) {
      throw std::runtime_error("IoAdapter: could not read!");
    }
    if (count == 0) {
      if (GetPosition() < GetSize()) throw std::runtime_error("IoAdapter: could not read!");
      return done;  // not 0: the position was before the end when the read began
    }
    done += count;
  }
  return done;
}

void IoAdaptor::Reset() {
  if (m_io->Seek(tova::IIO::kSeekBegin, 0, nullptr) < 0) {
    throw std::runtime_error("IoAdapter: could not reset!");
  }
}

}  // namespace mardel
}  // namespace ostrel
