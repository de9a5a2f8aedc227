// Constants of the block-file format shared by its readers and writers.
#ifndef ENGINE_COMPILER_BLOCK_FORMAT_H_
#define ENGINE_COMPILER_BLOCK_FORMAT_H_

#include <cstdint>
#include <string_view>

namespace phishing {
namespace compiler {
namespace block_format {

// Record block types.
inline constexpr uint8_t kProviderName = 0;
inline constexpr uint8_t kCheck = 1;
inline constexpr uint8_t kSilent = 3;
inline constexpr uint8_t kValue = 5;
inline constexpr uint8_t kEnd = 6;  // ends a record's fields or a record list; never sized
inline constexpr uint8_t kAttackType = 7;
// Top-level block types.
inline constexpr uint8_t kSection = 8;
inline constexpr uint8_t kEndOfFile = 9;

inline constexpr std::string_view kSectionRecords = "ZUVO";
inline constexpr std::string_view kSectionSkipped = "WEPO";
inline constexpr std::string_view kSectionDataSkipped = "YARI";
inline constexpr std::string_view kLegacyMagic = "MRDL";

// From this version on a 32-bit size follows every record block type but kEnd.
inline constexpr uint32_t kFirstSizedVersion = 7;
// From this version on unknown record blocks and sections are skipped by their size.
inline constexpr uint32_t kFirstSkippingVersion = 9;

}  // namespace block_format
}  // namespace compiler
}  // namespace phishing

#endif  // ENGINE_COMPILER_BLOCK_FORMAT_H_
