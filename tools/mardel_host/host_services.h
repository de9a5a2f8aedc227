// The services the command-line host offers a loaded module: a malloc allocator, a tracer that
// prints records to a stream, and a service locator over the two that logs every lookup.
// Objects live as long as the host's session and never delete themselves; the module's
// references must be back to 0 before the module is unloaded. Counts are atomic; the tracer
// and the lookup log take a lock, so the module may call from any thread.
#ifndef TOOLS_MARDEL_HOST_HOST_SERVICES_H_
#define TOOLS_MARDEL_HOST_HOST_SERVICES_H_

#include <atomic>
#include <cstdint>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "host_api/app_core/storage.h"
#include "host_api/tova/iallocator.h"
#include "host_api/tova/iservice_locator.h"
#include "host_api/tova/itracer.h"
#include "tova/rtl/result_codes.h"

namespace mardel_host {

// QueryInterface of a host object with one interface besides IObject.
template <typename Interface>
tova::result_code_t QueryOne(Interface* self, tova::iid_t iid, void** out) {
  if (out == nullptr) return tova::eInvalidArgument;
  if (iid != tova::IObject::IID && iid != Interface::IID) {
    *out = nullptr;
    return tova::eInterfaceNotSupported;
  }
  self->AddRef();
  *out = self;
  return tova::sOk;
}

// Reference count shared by the host's objects (never deletes).
class RefCounted {
 public:
  uint32_t AddRefImpl() { return ++m_refs; }
  uint32_t ReleaseImpl() { return --m_refs; }
  uint32_t Refs() const { return m_refs.load(); }

 private:
  std::atomic<uint32_t> m_refs{0};
};

class HostAllocator : public tova::IAllocator {
 public:
  uint32_t AddRef() override { return m_refs.AddRefImpl(); }
  uint32_t Release() override { return m_refs.ReleaseImpl(); }
  tova::result_code_t QueryInterface(tova::iid_t iid, void** out) override;
  void* Alloc(size_t size) override;
  void* Realloc(void* pointer, size_t size) override;
  void Free(void* pointer) override;

  uint32_t Refs() const { return m_refs.Refs(); }
  // Blocks handed out and not freed.
  int64_t LiveBlocks() const { return m_live.load(); }

 private:
  RefCounted m_refs;
  std::atomic<int64_t> m_live{0};
};

// Prints each committed record as "trace <level>: <text>". Levels above `max_level` are
// refused with eNotMatched.
class HostTracer : public tova::ITracer {
 public:
  HostTracer(std::ostream& out, uint32_t max_level) : m_out(out), m_max_level(max_level) {}

  uint32_t AddRef() override { return m_refs.AddRefImpl(); }
  uint32_t Release() override { return m_refs.ReleaseImpl(); }
  tova::result_code_t QueryInterface(tova::iid_t iid, void** out) override;
  tova::result_code_t AllocRecord(uint32_t level, char** record, size_t size) override;
  tova::result_code_t CommitRecord(char* buffer, size_t length) override;

  uint32_t Refs() const { return m_refs.Refs(); }
  // Records lent and not committed.
  size_t OutstandingRecords() const;

 private:
  struct Record {
    char* buffer;
    size_t size;
    uint32_t level;
  };

  std::ostream& m_out;
  const uint32_t m_max_level;
  RefCounted m_refs;
  mutable std::mutex m_mutex;
  std::vector<Record> m_records;
};

struct ServiceLookup {
  tova::iid_t iid;
  uint32_t serviceKey;
  tova::result_code_t result;
};

// A database storage over one directory: ListItems names its regular files, OpenItem gives an
// item for one of them, OpenIO a stream over the file's bytes (read whole at open). Items and
// streams are made per open and delete themselves on their last Release; the storage itself
// never does.
class DirectoryStorage : public app_core::service_manager::IStorage,
                         public app_core::service_manager::IStorageIoFactory {
 public:
  explicit DirectoryStorage(std::string directory) : m_directory(std::move(directory)) {}

  uint32_t AddRef() override { return m_refs.AddRefImpl(); }
  uint32_t Release() override { return m_refs.ReleaseImpl(); }
  tova::result_code_t QueryInterface(tova::iid_t iid, void** out) override;
  tova::result_code_t OpenItem(const tova::string16_t& name, uint32_t reserved,
                               tova::IObject** item) override;
  tova::result_code_t ListItems(const tova::string16_t& path,
                                tova::types::vector_t<tova::string16_t>& names) override;
  tova::result_code_t OpenIO(tova::IObject* item, tova::IIO** io) override;

  // References on the storage plus items and streams alive.
  uint32_t Refs() const { return m_refs.Refs() + static_cast<uint32_t>(m_live.load()); }

 private:
  std::string m_directory;
  RefCounted m_refs;
  std::atomic<int64_t> m_live{0};
};

// Answers IAllocator and ITracer (service key 0), and the storage's stream factory once one is
// set; anything else is eNotFound.
class HostLocator : public tova::IServiceLocator {
 public:
  HostLocator(HostAllocator& allocator, HostTracer& tracer)
      : m_allocator(allocator), m_tracer(tracer) {}

  void SetStorageIoFactory(app_core::service_manager::IStorageIoFactory* factory) {
    m_storage_io_factory = factory;
  }

  uint32_t AddRef() override { return m_refs.AddRefImpl(); }
  uint32_t Release() override { return m_refs.ReleaseImpl(); }
  tova::result_code_t QueryInterface(tova::iid_t iid, void** out) override;
  tova::result_code_t GetInterface(tova::iid_t iid, uint32_t serviceKey, void** out) override;

  uint32_t Refs() const { return m_refs.Refs(); }
  std::vector<ServiceLookup> Lookups() const;

 private:
  HostAllocator& m_allocator;
  HostTracer& m_tracer;
  app_core::service_manager::IStorageIoFactory* m_storage_io_factory = nullptr;
  RefCounted m_refs;
  mutable std::mutex m_mutex;
  std::vector<ServiceLookup> m_lookups;
};

// The host's whole set of services for one session with a module.
struct HostServices {
  HostServices(std::ostream& trace_out, uint32_t max_level)
      : tracer(trace_out, max_level), locator(allocator, tracer) {}

  // References the module still holds on the host's objects, and unreturned memory/records.
  bool Balanced() const {
    return allocator.Refs() == 0 && tracer.Refs() == 0 && locator.Refs() == 0 &&
           allocator.LiveBlocks() == 0 && tracer.OutstandingRecords() == 0;
  }

  HostAllocator allocator;
  HostTracer tracer;
  HostLocator locator;
};

}  // namespace mardel_host

#endif  // TOOLS_MARDEL_HOST_HOST_SERVICES_H_
