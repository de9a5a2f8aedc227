// Test support: builds compact type descriptors byte by byte, so tests can state a layout the
// way a producer of descriptors would write it.
#ifndef TOVA_TESTS_DESCRIPTOR_BUILDER_H_
#define TOVA_TESTS_DESCRIPTOR_BUILDER_H_

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace tova {
namespace testing {

using Bytes = std::vector<uint8_t>;

inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

inline Bytes Varint(uint32_t value) {
  Bytes out;
  while (value >= 0x80) {
    out.push_back(static_cast<uint8_t>(value | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<uint8_t>(value));
  return out;
}

// Stored descriptor: length, flags, size, type bytes.
inline Bytes Stored(uint8_t flags, uint32_t size, const Bytes& types) {
  const Bytes body = Cat({{flags}, Varint(size), types});
  return Cat({Varint(static_cast<uint32_t>(body.size())), body});
}

inline Bytes LeafTypes(uint8_t kind) { return {1, kind}; }

// Codes 3, 7 and 8: element (inner) flags, size and type bytes after the code.
inline Bytes ElementTypes(uint8_t code, uint8_t flags, uint32_t size, const Bytes& types) {
  return Cat({{code, flags}, Varint(size), types});
}
inline Bytes ArrayTypes(uint8_t flags, uint32_t size, const Bytes& types) {
  return ElementTypes(3, flags, size, types);
}
inline Bytes VectorTypes(uint8_t flags, uint32_t size, const Bytes& types) {
  return ElementTypes(7, flags, size, types);
}
inline Bytes OptionalTypes(uint8_t flags, uint32_t size, const Bytes& types) {
  return ElementTypes(8, flags, size, types);
}

inline Bytes Field(const std::string& name, uint32_t offset, const Bytes& stored) {
  Bytes out{static_cast<uint8_t>(name.size())};
  out.insert(out.end(), name.begin(), name.end());
  return Cat({out, Varint(offset), stored});
}

inline Bytes Block(const Bytes& content) {
  return Cat({Varint(static_cast<uint32_t>(content.size())), content});
}

inline Bytes StructTypes(const Bytes& fields) { return Cat({{4, 0}, Block(fields)}); }
inline Bytes StructTwoListsTypes(const Bytes& first, const Bytes& second) {
  return Cat({{5, 0}, Block(first), Block(second)});
}

// Code 6 with the bytes no walker reads: 4 bytes, two varints and an empty block.
inline Bytes InterfaceTypes() { return {6, 0, 0, 0, 0, 0, 0, 0}; }

}  // namespace testing
}  // namespace tova

#endif  // TOVA_TESTS_DESCRIPTOR_BUILDER_H_
