/*
 * Gives a loaded module its host side: memory, trace output and a directory of files. The locator
 * finds these services by interface id and service key. Files are reached in steps: ListItems
 * gives names, OpenItem turns a name into a FileItem, and OpenIO turns that item into a FileStream
 * over the file's bytes. Blocks, trace records and storage objects are counted or listed, so
 * leftovers can be noticed. The trace records and the lookups each have their own mutex; a
 * stream's position has none, so threads must not share a stream unguarded.
 */
#include "tools/mardel_host/host_services.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string_view>

#include "tova/rtl/basic_string.h"
#include "tova/rtl/result_codes.h"
#include "tova/rtl/vector.h"

namespace mardel_host {
tova::result_code_t HostAllocator::QueryInterface(tova::iid_t iid, void** out) {
  return QueryOne<tova::IAllocator>(this, iid, out);
}

void* HostAllocator::Alloc(size_t size) {
  // malloc(0) may return null, which a caller would take for lack of memory, so one byte is
  // requested instead.
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block != nullptr) ++m_live;
  return block;
}

// The live count changes only for a null pointer, which goes through Alloc; otherwise one block
// replaces another. On failure the old block remains valid and counted. Size 0 shrinks to one byte
// and does not free.
void* HostAllocator::Realloc(void* pointer, size_t size) {
  if (pointer == nullptr) return Alloc(size);
  return std::realloc(pointer, size == 0 ? 1 : size);
}

void HostAllocator::Free(void* pointer) {
  if (pointer == nullptr) return;
  --m_live;
  std::free(pointer);
}

tova::result_code_t HostTracer::QueryInterface(tova::iid_t iid, void** out) {
  return QueryOne<tova::ITracer>(this, iid, out);
}

// Works in two modes: a null *record asks for a new buffer, and any other value asks to grow a
// buffer handed out earlier. The level matters only for a new record; growing keeps the level
// stored at first.
tova::result_code_t HostTracer::AllocRecord(uint32_t level, char** record, size_t size) {
  if (record == nullptr || size == 0) return tova::eInvalidArgument;
  std::lock_guard<std::mutex> lock(m_mutex);
  if (*record == nullptr) {
    if (level > m_max_level) return tova::eNotMatched;
    char* buffer = static_cast<char*>(std::malloc(size));
    if (buffer == nullptr) return tova::eOutOfMemory;
    m_records.push_back(Record{buffer, size, level});
    *record = buffer;
    return tova::sOk;
  }
  auto it = std::find_if(m_records.begin(), m_records.end(),
                         [&](const Record& r) { return r.buffer == *record; });
  if (it == m_records.end()) return tova::eInvalidArgument;
  // Buffers never shrink: asking 32 bytes of a 64-byte record succeeds and changes nothing.
  if (size <= it->size) return tova::sOk;
  char* grown = static_cast<char*>(std::realloc(it->buffer, size));
  // A failed realloc leaves the old buffer alive and still listed, so the caller can go on to
  // commit it.
  if (grown == nullptr) return tova::eOutOfMemory;
  // The entry must follow the moved buffer, because CommitRecord finds records by address.
  it->buffer = grown;
  it->size = size;
  *record = grown;
  return tova::sOk;
}

// Prints the record and frees it, so the caller must not touch the buffer afterwards. This holds
// for an overlong length too: 80 for a 64-byte record prints 64 characters, frees the buffer and
// returns eInvalidArgument. Only an unknown or null buffer is left as it is.
tova::result_code_t HostTracer::CommitRecord(char* buffer, size_t length) {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = std::find_if(m_records.begin(), m_records.end(),
                         [&](const Record& r) { return r.buffer == buffer; });
  if (buffer == nullptr || it == m_records.end()) return tova::eInvalidArgument;
  // Copied because erase invalidates the iterator, while the buffer is still needed for printing.
  const Record record = *it;
  m_records.erase(it);
  m_out << "trace " << record.level << ": "
        << std::string_view(record.buffer, std::min(length, record.size)) << '\n';
  std::free(record.buffer);
  return length <= record.size ? tova::sOk : tova::eInvalidArgument;
}

size_t HostTracer::OutstandingRecords() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_records.size();
}

tova::result_code_t HostLocator::QueryInterface(tova::iid_t iid, void** out) {
  return QueryOne<tova::IServiceLocator>(this, iid, out);
}

// Answers only service key 0, and the storage factory only when one is set. Failed lookups are
// recorded with their result as well, null `out` included.
tova::result_code_t HostLocator::GetInterface(tova::iid_t iid, uint32_t serviceKey, void** out) {
  tova::result_code_t result = tova::eNotFound;
  if (out == nullptr) {
    result = tova::eInvalidArgument;
  } else if (serviceKey == 0 && iid == tova::IAllocator::IID) {
    result = m_allocator.QueryInterface(iid, out);
  } else if (serviceKey == 0 && iid == tova::ITracer::IID) {
    result = m_tracer.QueryInterface(iid, out);
  } else if (serviceKey == 0 && iid == app_core::service_manager::IStorageIoFactory::IID &&
             m_storage_io_factory != nullptr) {
    result = m_storage_io_factory->QueryInterface(iid, out);
  } else {
    *out = nullptr;
  }
  // Locked only for the list, so no service's QueryInterface runs under this mutex.
  std::lock_guard<std::mutex> lock(m_mutex);
  m_lookups.push_back(ServiceLookup{iid, serviceKey, result});
  return result;
}

std::vector<ServiceLookup> HostLocator::Lookups() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_lookups;
}

// Directory storage.

namespace {

// A host object that deletes itself on its last Release and counts itself among the storage's
// live objects.
template <typename Interface>
class OwnedObject : public Interface {
 public:
  explicit OwnedObject(std::atomic<int64_t>& live) : m_live(live) { ++m_live; }
  // Virtual, so that `delete this` in Release also destroys the derived part, such as a stream's
  // bytes.
  virtual ~OwnedObject() { --m_live; }
  uint32_t AddRef() override { return m_refs.AddRefImpl(); }
  uint32_t Release() override {
    // The count is kept in a local because m_refs is gone once the object deletes itself.
    const uint32_t refs = m_refs.ReleaseImpl();
    if (refs == 0) delete this;
    return refs;
  }
  tova::result_code_t QueryInterface(tova::iid_t iid, void** out) override {
    return QueryOne<Interface>(this, iid, out);
  }

 private:
  std::atomic<int64_t>& m_live;
  RefCounted m_refs;
};

// Carries just a path from OpenItem to OpenIO, which recognizes it by its dynamic type.
class FileItem : public OwnedObject<tova::IObject> {
 public:
  FileItem(std::atomic<int64_t>& live, std::string path)
      : OwnedObject(live), path(std::move(path)) {}
  const std::string path;
};

// A read-only stream over bytes read whole.
class FileStream : public OwnedObject<tova::IIO> {
 public:
  FileStream(std::atomic<int64_t>& live, std::string bytes)
      : OwnedObject(live), m_bytes(std::move(bytes)) {}

  // A short read is a success: with 10 bytes and position 8, asking for 4 gives 2, and the next
  // call gives 0, which marks the end.
  tova::result_code_t Read(void* buffer, uint32_t size, uint32_t* count) override {
    if ((buffer == nullptr && size != 0) || count == nullptr) return tova::eInvalidArgument;
    // Seek may leave the position past the end, where a plain subtraction would wrap to a huge
    // unsigned number.
    const uint64_t left = m_position < m_bytes.size() ? m_bytes.size() - m_position : 0;
    *count = static_cast<uint32_t>(std::min<uint64_t>(size, left));
    if (*count != 0) std::memcpy(buffer, m_bytes.data() + m_position, *count);
    m_position += *count;
    return tova::sOk;
  }
  tova::result_code_t Write(const void*, uint32_t, uint32_t*) override {
    return tova::eNotImplemented;
  }
  // Offsets count from the start unless the origin says otherwise: -4 from the end of 10 bytes
  // gives position 6. A rejected seek leaves the position unchanged.
  tova::result_code_t Seek(uint32_t origin, int64_t offset, uint64_t* position) override {
    int64_t base = 0;
    if (origin == kSeekCurrent) base = static_cast<int64_t>(m_position);
    if (origin == kSeekEnd) base = static_cast<int64_t>(m_bytes.size());
    // base is never negative, so only a forward offset can overflow the sum.
    if (origin > kSeekEnd || (offset > 0 && offset > std::numeric_limits<int64_t>::max() - base) ||
        base + offset < 0) {
      return tova::eInvalidArgument;
    }
    m_position = static_cast<uint64_t>(base + offset);
    if (position != nullptr) *position = m_position;
    return tova::sOk;
  }
  tova::result_code_t GetPosition(uint64_t* position) override {
    if (position == nullptr) return tova::eInvalidArgument;
    *position = m_position;
    return tova::sOk;
  }
  tova::result_code_t GetSize(uint64_t* size) override {
    if (size == nullptr) return tova::eInvalidArgument;
    *size = m_bytes.size();
    return tova::sOk;
  }
  tova::result_code_t SetSize(uint64_t) override { return tova::eNotImplemented; }
  tova::result_code_t Flush() override { return tova::sOk; }

 private:
  std::string m_bytes;
  uint64_t m_position = 0;
};

// Item names are ASCII file names; anything else is not offered.
bool ToAscii(std::u16string_view wide, std::string* narrow) {
  narrow->clear();
  for (char16_t unit : wide) {
    // Refusing '/' limits the name to one component directly inside the directory; a zero unit
    // would end the path early in system calls.
    if (unit == 0 || unit >= 0x80 || unit == u'/') return false;
    narrow->push_back(static_cast<char>(unit));
  }
  return !narrow->empty();
}

}  // namespace

// Two interfaces live in this object, and each cast picks the matching base pointer before it
// becomes void*. IObject is answered through IStorage, so that query gives the same pointer each
// time.
tova::result_code_t DirectoryStorage::QueryInterface(tova::iid_t iid, void** out) {
  if (out == nullptr) return tova::eInvalidArgument;
  *out = nullptr;
  if (iid == tova::IObject::IID || iid == IStorage::IID) {
    *out = static_cast<IStorage*>(this);
  } else if (iid == IStorageIoFactory::IID) {
    *out = static_cast<IStorageIoFactory*>(this);
  } else {
    return tova::eInterfaceNotSupported;
  }
  AddRef();
  return tova::sOk;
}

// Names are appended to `names`. When reading the directory fails midway, those already added stay
// there although eNotFound is returned.
tova::result_code_t DirectoryStorage::ListItems(const tova::string16_t& /*path*/,
                                                tova::types::vector_t<tova::string16_t>& names) {
  // Stepped with an error code: a failing read of the directory throws nothing at the module.
  std::error_code error;
  for (std::filesystem::directory_iterator entry(m_directory, error), end; !error && entry != end;
       entry.increment(error)) {
    // An entry that cannot be examined (a dangling link) is left out; it fails no listing.
    std::error_code entryError;
    if (!entry->is_regular_file(entryError)) continue;
    const std::string name = entry->path().filename().string();
    if (std::any_of(name.begin(), name.end(),
                    [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
      continue;
    }
    // Widening char by char is correct only because names with bytes of 0x80 and above were
    // skipped.
    const std::u16string wide(name.begin(), name.end());
    names.push_back(tova::string16_t(wide.data(), wide.size()));
  }
  return error ? tova::eNotFound : tova::sOk;
}

tova::result_code_t DirectoryStorage::OpenItem(const tova::string16_t& name, uint32_t /*reserved*/,
                                               tova::IObject** item) {
  if (item == nullptr) return tova::eInvalidArgument;
  std::string narrow;
  if (!ToAscii(std::u16string_view(name.data(), name.size()), &narrow)) return tova::eNotFound;
  const std::filesystem::path path = std::filesystem::path(m_directory) / narrow;
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return tova::eNotFound;
  auto* opened = new FileItem(m_live, path.string());
  // The first reference belongs to the caller, whose last Release deletes the item.
  opened->AddRef();
  *item = opened;
  return tova::sOk;
}

tova::result_code_t DirectoryStorage::OpenIO(tova::IObject* item, tova::IIO** io) {
  auto* file = dynamic_cast<FileItem*>(item);
  // A null item or an object of another type makes the cast yield null, so both end here.
  if (file == nullptr || io == nullptr) return tova::eInvalidArgument;
  std::ifstream in(file->path, std::ios::binary);
  if (!in) return tova::eNotFound;
  // The file is read whole now, so the stream does not see later changes to it and keeps no file
  // open.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return tova::eUnexpected;
  auto* stream = new FileStream(m_live, std::move(bytes));
  stream->AddRef();
  *io = stream;
  return tova::sOk;
}

}  // namespace mardel_host
