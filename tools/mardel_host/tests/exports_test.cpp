// The built module, opened as a host opens it, exports exactly its three entry points.
#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// Checks the built module from two sides: by reading the dynamic symbol table from its file, and
// by resolving names through the dynamic loader. The first finds any extra export, the second
// shows that a host can really look up the entry points. The parser reports a malformed or
// unsupported file as a failure, so an unreadable table is not mistaken for one without exports.
const char kModulePath[] = MARDEL_MODULE_PATH;

// A file that cannot be opened gives an empty vector, which the test checks for.
std::vector<char> ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

template <typename T>
bool ReadAt(const std::vector<char>& file, uint64_t offset, T* value) {
  // The offset is tested first so that the subtraction cannot wrap. With 10 bytes, offset 8 and a
  // 4-byte T, only 2 bytes remain and the read is refused.
  if (offset > file.size() || sizeof(T) > file.size() - offset) return false;
  // Copying avoids reading a structure through a pointer that may not be aligned for it.
  std::memcpy(value, file.data() + offset, sizeof(T));
  return true;
}

// Names of the defined global and weak symbols of the dynamic symbol table (ELF64 only).
bool DefinedDynamicSymbols(const std::vector<char>& file, std::set<std::string>* names) {
  Elf64_Ehdr header;
  // The entry size must match because the section headers are read as an array of Elf64_Shdr.
  if (!ReadAt(file, 0, &header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_shentsize != sizeof(Elf64_Shdr)) {
    return false;
  }
  auto section = [&](uint32_t index, Elf64_Shdr* out) {
    return index < header.e_shnum &&
           ReadAt(file, header.e_shoff + uint64_t{index} * sizeof(Elf64_Shdr), out);
  };
  for (uint32_t i = 0; i < header.e_shnum; ++i) {
    Elf64_Shdr symtab;
    if (!section(i, &symtab)) return false;
    if (symtab.sh_type != SHT_DYNSYM) continue;
    Elf64_Shdr strtab;
    // For a symbol table, sh_link is the index of the section holding its names.
    if (!section(symtab.sh_link, &strtab) || symtab.sh_entsize != sizeof(Elf64_Sym)) return false;
    // Entry 0 is the reserved null symbol, so counting starts at 1. A table of 96 bytes with
    // 24-byte entries visits 1 to 3.
    for (uint64_t k = 1; k < symtab.sh_size / sizeof(Elf64_Sym); ++k) {
      Elf64_Sym sym;
      if (!ReadAt(file, symtab.sh_offset + k * sizeof(Elf64_Sym), &sym)) return false;
      const unsigned bind = ELF64_ST_BIND(sym.st_info);
      // Undefined symbols are the module's imports, and local ones cannot be linked to from
      // outside.
      if (sym.st_shndx == SHN_UNDEF || (bind != STB_GLOBAL && bind != STB_WEAK)) continue;
      if (sym.st_name >= strtab.sh_size) return false;
      const char* name = file.data() + strtab.sh_offset + sym.st_name;
      names->insert(std::string(name, strnlen(name, strtab.sh_size - sym.st_name)));
    }
    return true;
  }
  // Without a dynamic symbol table the result is a failure, not an empty set.
  return false;
}

TEST(ModuleExportsTest, DynamicSymbolTableHoldsExactlyTheThreeEntryPoints) {
  const std::vector<char> file = ReadFile(kModulePath);
  ASSERT_FALSE(file.empty()) << kModulePath;
  std::set<std::string> names;
  ASSERT_TRUE(DefinedDynamicSymbols(file, &names));
  // Comparing whole sets makes an additional export fail the test just as a missing one does.
  EXPECT_EQ(names, (std::set<std::string>{"tovaCanUnloadModule", "tovaGetObjectFactory",
                                          "tovaModuleVersion"}));
}

TEST(ModuleExportsTest, HostResolvesTheEntryPointsByName) {
  // RTLD_NOW resolves the module's function references at once, so a missing import fails here
  // with a message instead of at a later call.
  void* handle = dlopen(kModulePath, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << dlerror();
  for (const char* name : {"tovaGetObjectFactory", "tovaCanUnloadModule", "tovaModuleVersion"}) {
    EXPECT_NE(dlsym(handle, name), nullptr) << name;
  }
  // Internal names stay hidden, whatever the language linkage.
  for (const char* name : {"_ZN4tova13GetResultNameEi", "GetResultName", "main"}) {
    // The first name is the mangled form of tova::GetResultName(int), the second the form it would
    // have with C linkage.
    EXPECT_EQ(dlsym(handle, name), nullptr) << name;
  }
  EXPECT_EQ(dlclose(handle), 0);
}

}  // namespace
