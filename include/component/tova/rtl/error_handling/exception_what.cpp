// The what() text of every framework exception: built once into the shared context.
#include <algorithm>
#include <cstring>
#include <utility>

#include "tova/rtl/error_handling/exception.h"
#include "tova/rtl/error_handling/property_writer.h"
#include "tova/rtl/format.h"

namespace tova {
namespace {

constexpr char kUnknownException[] = "Unknown exception";

void AppendLine(detail::SmallString& out, int32_t line) {
  const format::FormatSpec decimal;
  if (line < 0) {
    out.push_back('-');
    // Widening before the negation matters for the lowest int32_t, whose magnitude 2147483648 does
    // not fit in 32 bits.
    const uint64_t magnitude = static_cast<uint64_t>(-static_cast<int64_t>(line));
    format::WriteInteger(out, decimal, magnitude, 10, nullptr, 0);
  } else {
    format::WriteInteger(out, decimal, static_cast<uint64_t>(line), 10, nullptr, 0);
  }
}

// The module that holds `address`: the first whose end (base + size, exclusive) lies above
// the address, when the address is not below its base. The list is ascending by base.
const detail::ModuleRecord* FindModule(const types::vector_t<detail::ModuleRecord>& modules,
                                       uint64_t address) {
  // The predicate holds for modules that end at or below the address, which come first because the
  // list is ascending and without overlaps. Comparing the offset with the size avoids computing
  // base + size, which could wrap. With modules at 0x1000 (size 0x200) and 0x3000, address 0x1250
  // skips the first, since 0x250 >= 0x200, and stops at the second; the base check below then
  // rejects it as lying in the gap.
  const detail::ModuleRecord* found = std::partition_point(
      modules.begin(), modules.end(), [address](const detail::ModuleRecord& m) {
        return address >= m.base && address - m.base >= m.size;
      });
  if (found == modules.end() || address < found->base) return nullptr;
  return found;
}

void AppendFrame(detail::SmallString& out, size_t index, uint64_t address,
                 const types::vector_t<detail::ModuleRecord>& modules) {
  format::FormatSpec indexSpec;
  indexSpec.width = 2;
  format::WriteInteger(out, indexSpec, index, 10, nullptr, 0);
  out.append("# ", 2);
  const format::FormatSpec hex{0, 16};
  if (const detail::ModuleRecord* module = FindModule(modules, address)) {
    out.append(module->first.data(), module->first.size());
    out.push_back('!');
    out.append(module->second.data(), module->second.size());
    out.push_back('!');
    // Inside a module the offset from its base is printed, so the text does not depend on where
    // the module was loaded.
    format::WriteInteger(out, hex, address - module->base, 16, nullptr, 0);
  } else {
    format::WriteInteger(out, hex, address, 16, nullptr, 0);
  }
  out.push_back('\n');
}

}  // namespace

const char* exception::what() const noexcept {
  detail::exception_context* context = m_context.get();
  if (context == nullptr) return kUnknownException;
  // A finished text is never empty, since format_what always writes at least the parentheses and
  // the call stack heading, so empty reliably means not built yet. The returned pointer belongs to
  // the context and lives no longer than it.
  if (!context->whatText.empty()) return context->whatText.c_str();
  try {
    // The text is built in a separate string first; when that throws, whatText is still empty and
    // a later call tries again.
    context->whatText = format_what();
    return context->whatText.c_str();
  } catch (...) {
    // The bare message is already stored and needs no allocation, so it can be handed out when
    // memory has run out.
    return context->message.c_str();
  }
}

detail::SmallString exception::format_what() const {
  // Dereferenced without a check; what() calls this only after it has found a context.
  const detail::exception_context& context = *m_context.get();
  detail::SmallString out;
  if (m_file != nullptr) out.append(m_file, std::strlen(m_file));
  out.push_back('(');
  AppendLine(out, m_line);
  out.append("): ", 3);
  out.append(context.message.data(), context.message.size());
  out.push_back('.');
  // With properties the list ends in a line break, so the call stack heading starts a new line;
  // without them it follows on the same line.
  if (context.properties.size() != 0) {
    out.append(" Properties:", 12);
    format::WritePropertyList(out, format::FormatSpec(), context.properties);
    out.push_back('\n');
  } else {
    out.push_back(' ');
  }
  out.append("Call stack:\n", 12);
  size_t index = 0;
  for (const uint64_t address : context.callStack) {
    AppendFrame(out, index++, address, context.modules);
  }
  return out;
}

}  // namespace tova
