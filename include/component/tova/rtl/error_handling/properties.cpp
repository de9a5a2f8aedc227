/*
 * Stores and finds the typed key/value records attached to an exception. A setter looks the key up
 * first, then either swaps a newly built value into the existing record or appends a new record,
 * so a key keeps its first position. Each value lives in its own malloc block, described by a
 * descriptor and a kind, and is owned by exactly one record. New values are built completely
 * before the list is touched, so an allocation failure while building one leaves the list as it
 * was.
 */
#include "tova/rtl/error_handling/properties.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "tova/rtl/descriptor_copy.h"
#include "tova/rtl/descriptor_destroy.h"
#include "tova/rtl/error_handling/exception.h"
#include "tova/rtl/error_handling/property_info.h"

namespace tova {
namespace detail {

namespace {

void* AllocateValueBlock(size_t size) {
  void* block = std::malloc(size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

// A value of `size` bytes copied from `source` under a leaf descriptor.
PropertyValue MakeTrivialValue(const DescriptorCursor& descriptor, PropertyKind kind,
                               const void* source) {
  PropertyValue value;
  value.value = AllocateValueBlock(static_cast<size_t>(descriptor.size));
  std::memcpy(value.value, source, static_cast<size_t>(descriptor.size));
  value.descriptor = descriptor;
  value.kind = static_cast<uint32_t>(kind);
  return value;
}

// Installs `fresh` in place of the record's value and ends the old one.
void ReplaceValue(PropertyRecord& record, PropertyValue& fresh) noexcept {
  // Cannot fail, because the caller has already built the new value. Key, position and typeHash of
  // the record stay as they were; the old value ends up in `fresh`, is freed there and then
  // cleared so that no pointer to the freed block remains.
  std::swap(record.value, fresh);
  FreeTypedBlob(fresh);
  fresh = PropertyValue();
}

// Appends a record whose value `make` builds; a failure frees what was built.
template <typename MakeValue>
void AppendRecord(PropertyList& list, basic_string_view key, uint32_t typeHash, MakeValue make) {
  // The record exists before its value is made, so its destructor frees the value if push_back
  // throws.
  PropertyRecord record(key, typeHash);
  record.value = make();
  list.push_back(std::move(record));
}

// Find, then replace or append, for a fixed-size leaf value.
void SetTrivial(PropertyList& list, basic_string_view key, const DescriptorCursor& descriptor,
                PropertyKind kind, const void* source, uint32_t typeHash) {
  PropertyRecord* found = FindProperty(list.begin(), list.end(), key);
  if (found != list.end()) {
    PropertyValue fresh = MakeTrivialValue(descriptor, kind, source);
    ReplaceValue(*found, fresh);
    return;
  }
  AppendRecord(list, key, typeHash, [&] { return MakeTrivialValue(descriptor, kind, source); });
}

}  // namespace

PropertyRecord::PropertyRecord(basic_string_view keyText, uint32_t hash) : typeHash(hash) {
  // A key that is too long is reported as std::bad_alloc, which keeps the promise that
  // construction fails with no other exception.
  if (keyText.size() > kMaxKeyLength) throw std::bad_alloc();
  std::memset(key, 0, sizeof(key));
  if (!keyText.empty()) std::memcpy(key, keyText.data(), keyText.size());
  // The last byte stores the unused capacity instead of the length. For a key of maximum length it
  // is 0 and so also serves as the terminator.
  key[kMaxKeyLength] = static_cast<char>(kMaxKeyLength - keyText.size());
}

PropertyRecord::PropertyRecord(const PropertyRecord& other) : typeHash(other.typeHash) {
  std::memcpy(key, other.key, sizeof(key));
  // Each record frees its value on destruction, so a copy needs a block of its own rather than the
  // same pointer.
  CopyTypedBlob(value, other.value);
}

PropertyRecord::PropertyRecord(PropertyRecord&& other) noexcept
    : value(other.value), typeHash(other.typeHash) {
  std::memcpy(key, other.key, sizeof(key));
  // Clearing the source leaves this record as the sole owner; otherwise both destructors would
  // free the same block.
  other.value = PropertyValue();
}

PropertyRecord& PropertyRecord::operator=(PropertyRecord&& other) noexcept {
  // Without this test a self-assignment would free the value and then keep the pointer to it.
  if (this != &other) {
    FreeTypedBlob(value);
    std::memcpy(key, other.key, sizeof(key));
    value = other.value;
    typeHash = other.typeHash;
    other.value = PropertyValue();
  }
  return *this;
}

PropertyRecord::~PropertyRecord() { FreeTypedBlob(value); }

const PropertyRecord* FindProperty(const PropertyRecord* first, const PropertyRecord* last,
                                   basic_string_view key) noexcept {
  // A linear search in insertion order; if a key occurs twice, the earlier record wins. A missing
  // key gives `last`, not null.
  for (; first != last; ++first) {
    if (first->Key() == key) return first;
  }
  return last;
}

PropertyRecord* FindProperty(PropertyRecord* first, PropertyRecord* last,
                             basic_string_view key) noexcept {
  // Casting const away is sound here because the range was passed in as mutable.
  return const_cast<PropertyRecord*>(
      FindProperty(static_cast<const PropertyRecord*>(first), last, key));
}

const PropertyValue* FindProperty(const PropertyList& list, basic_string_view key) noexcept {
  const PropertyRecord* found = FindProperty(list.begin(), list.end(), key);
  // The pointer leads into the list itself, so it should not be kept across a call that adds a
  // record.
  return found != list.end() ? &found->value : nullptr;
}

const PropertyValue* FindProperty(const tova::exception& e, basic_string_view key) noexcept {
  // Uses existing_context() so that a mere lookup never creates a context; an exception without
  // one simply has no properties.
  const exception_context* context = e.existing_context();
  return context != nullptr ? FindProperty(context->properties, key) : nullptr;
}

void SetProperty(PropertyList& list, basic_string_view key, const uint32_t& value,
                 uint32_t typeHash) {
  SetTrivial(list, key, UInt32Descriptor(), PropertyKind::UInt32, &value, typeHash);
}

void SetInt32Property(PropertyList& list, basic_string_view key, const int32_t& value,
                      uint32_t typeHash) {
  SetTrivial(list, key, Int32Descriptor(), PropertyKind::Int32, &value, typeHash);
}

// Appends without looking for the key, so the caller must know that it is absent; a second record
// under the same key would stay hidden behind the first.
void AppendProperty(PropertyList& list, basic_string_view key, const result_code_t& value,
                    const uint32_t& typeHash) {
  AppendRecord(list, key, typeHash,
               [&] { return MakeTrivialValue(Int32Descriptor(), PropertyKind::Int32, &value); });
}

void SetStringProperty(PropertyList& list, basic_string_view key, const string8_t& value,
                       uint32_t typeHash) {
  // The text is copied before any block is allocated or the list changed. `make` moves this copy
  // into the block, so it may run just once, and each call takes only one of the two paths below.
  string8_t copy(value);
  auto make = [&copy] {
    PropertyValue fresh;
    fresh.value = AllocateValueBlock(sizeof(string8_t));
    ::new (fresh.value) string8_t(std::move(copy));
    fresh.descriptor = String8Descriptor();
    fresh.kind = static_cast<uint32_t>(PropertyKind::String8);
    return fresh;
  };
  PropertyRecord* found = FindProperty(list.begin(), list.end(), key);
  if (found != list.end()) {
    PropertyValue fresh = make();
    ReplaceValue(*found, fresh);
    return;
  }
  AppendRecord(list, key, typeHash, make);
}

void SetResultProperty(PropertyList& list, const result_code_t& result) {
  using Traits = property_type_traits<property_keys::Result>;
  const basic_string_view key = property_keys::Result::view();
  PropertyRecord* found = FindProperty(list.begin(), list.end(), key);
  if (found != list.end()) {
    // Built before the old value is given up; if the allocation fails, the previous result code
    // stays in place.
    PropertyValue fresh = MakeTrivialValue(Int32Descriptor(), PropertyKind::Int32, &result);
    ReplaceValue(*found, fresh);
    return;
  }
  const uint32_t typeHash = Traits::type_hash;
  // The search above has shown that the key is absent, which is what AppendProperty relies on.
  AppendProperty(list, key, result, typeHash);
}

}  // namespace detail
}  // namespace tova
