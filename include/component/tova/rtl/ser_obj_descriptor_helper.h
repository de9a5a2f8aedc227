// Per-type helper of a record type handed to the host's binary serializer, and the
// serialization descriptor record (with its field table) that points to it. A Custom type
// descriptor's table pointer designates the record; the destroy walker calls the helper's
// Destroy and the copy walker its Construct. Helpers are immutable program data shared by all
// threads.
#ifndef TOVA_RTL_SER_OBJ_DESCRIPTOR_HELPER_H_
#define TOVA_RTL_SER_OBJ_DESCRIPTOR_HELPER_H_

#include <cstddef>
#include <cstdint>
#include <new>

#include "host_api/tova/iallocator.h"

namespace tova {

// Operations in this order (vtable slots 0-4). No virtual destructor: helpers are static
// objects that nobody deletes through this interface.
class SerObjDescriptorHelper {
 public:
  // Copy-constructs the type at `object` from `source`, or default-constructs it when source
  // is null. May throw what constructing the type throws (std::bad_alloc).
  virtual void Construct(void* object, const void* source) const = 0;
  // A new object (a copy of source, or default when null) in memory from `allocator`.
  virtual void* Create(const void* source, IAllocator* allocator) const = 0;
  // Destroys the type at `object` in place without freeing its memory. Never throws.
  virtual void Destroy(void* object) const noexcept = 0;
  virtual void CopyAssign(const void* source, void* destination) const = 0;
  // Always 1. The source is left empty.
  virtual int MoveAssign(void* source, void* destination) const = 0;

 protected:
  ~SerObjDescriptorHelper() = default;

  // Create for a type of `size` bytes: null for a null allocator, a refused block or a failed
  // construction (whose block is given back).
  void* CreateIn(const void* source, IAllocator* allocator, size_t size) const {
    if (allocator == nullptr) return nullptr;
    void* object = allocator->Alloc(size);
    if (object == nullptr) return nullptr;
    try {
      Construct(object, source);
    } catch (const std::bad_alloc&) {
      allocator->Free(object);
      return nullptr;
    }
    return object;
  }
};

// Type codes of the host serializer's type enumeration that module records use.
enum SerObjTypeCode : uint32_t {
  kSerTypeUInt32 = 18,
  kSerTypeUInt64 = 19,
  kSerTypeString8 = 33,  // tova::string8_t
};

// Flags of the end entry of a field table.
constexpr uint32_t kSerFieldEndFlags = 0xFFFFFFFF;

// One 64-byte entry of a descriptor's field table; bytes not named here are 0. The table ends
// with an entry of type 0, no name and flags kSerFieldEndFlags.
struct SerObjFieldRecord {
  uint32_t type;
  uint32_t reserved0;
  const char* name;
  uint32_t flags;
  uint32_t offset;
  uint32_t size;
  uint32_t reserved1[5];
  const void* elementHelper;  // helper of a vector field's elements; null otherwise
  uint64_t reserved2;
};

static_assert(sizeof(SerObjFieldRecord) == 64, "64-byte field entries");
static_assert(offsetof(SerObjFieldRecord, name) == 8 && offsetof(SerObjFieldRecord, flags) == 16 &&
                  offsetof(SerObjFieldRecord, offset) == 20 &&
                  offsetof(SerObjFieldRecord, size) == 24 &&
                  offsetof(SerObjFieldRecord, elementHelper) == 48,
              "field entry layout read by the host serializer");

// Serialization descriptor record; the walkers read only `helper`, its fifth field.
struct SerObjDescriptor {
  uint64_t typeId;
  const char* name;
  uint64_t size;
  const SerObjFieldRecord* fields;
  const SerObjDescriptorHelper* helper;
};

static_assert(offsetof(SerObjDescriptor, helper) == 4 * sizeof(void*),
              "the helper is the fifth pointer-sized field");

}  // namespace tova

#endif  // TOVA_RTL_SER_OBJ_DESCRIPTOR_HELPER_H_
