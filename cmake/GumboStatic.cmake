# gumbo_static: Debian's static libgumbo.a, linked into the module and every test binary.
# Its calls to the C library's assertion hook are renamed at build time to
# mardel_gumbo_assert_fail (gumbo_query/gumbo_trap.cpp), so that a failed assertion inside
# gumbo, and only there, can end the parse instead of the process.

include_guard(GLOBAL)

pkg_check_modules(GUMBO REQUIRED gumbo)
find_library(GUMBO_ARCHIVE NAMES libgumbo.a HINTS ${GUMBO_LIBRARY_DIRS} REQUIRED)
find_program(OBJCOPY NAMES objcopy REQUIRED)

set(GUMBO_TRAPPED_ARCHIVE ${CMAKE_BINARY_DIR}/gumbo/libgumbo_trapped.a)
add_custom_command(
  OUTPUT ${GUMBO_TRAPPED_ARCHIVE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/gumbo
  COMMAND ${OBJCOPY} --redefine-sym __assert_fail=mardel_gumbo_assert_fail
          ${GUMBO_ARCHIVE} ${GUMBO_TRAPPED_ARCHIVE}
  DEPENDS ${GUMBO_ARCHIVE}
  COMMENT "Renaming gumbo's assertion hook"
  VERBATIM)
add_custom_target(gumbo_trapped_archive DEPENDS ${GUMBO_TRAPPED_ARCHIVE})

add_library(gumbo_static STATIC IMPORTED GLOBAL)
set_target_properties(gumbo_static PROPERTIES
  IMPORTED_LOCATION ${GUMBO_TRAPPED_ARCHIVE}
  INTERFACE_INCLUDE_DIRECTORIES "${GUMBO_INCLUDE_DIRS}"
  # The handler lives in mardel_gumbo_query, which the linker scans before the archive.
  INTERFACE_LINK_OPTIONS "-Wl,--undefined=mardel_gumbo_assert_fail")
add_dependencies(gumbo_static gumbo_trapped_archive)
