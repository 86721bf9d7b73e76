# The version header generated from project()'s version, and the release
# build: what the packages ship.
#
# Release is optimised and carries no debug information and no path of the
# machine it was built on: the assertions stay (no NDEBUG), and the source
# and build folders are mapped away from __FILE__ and everything else the
# compiler writes. The linker strips the symbols.

set(TARNWICK_RELEASE_DATE 2026-12-25 CACHE STRING "Date of this version's release (YYYY-MM-DD)")
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/packaging/tarnwick_version.h.in
  ${CMAKE_BINARY_DIR}/generated/tarnwick_version.h @ONLY)

set(CMAKE_CXX_FLAGS_RELEASE "-O2" CACHE STRING "" FORCE)
set(CMAKE_C_FLAGS_RELEASE "-O2" CACHE STRING "" FORCE)
add_compile_options(
  "$<$<CONFIG:Release>:-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=>"
  "$<$<CONFIG:Release>:-ffile-prefix-map=${CMAKE_BINARY_DIR}/=>")
add_link_options("$<$<CONFIG:Release>:-s>")
# The Linux program is hardened as Debian builds its own: checked string and
# memory calls, and the relocations made read-only before it starts.
if(NOT WIN32)
  add_compile_options("$<$<CONFIG:Release>:-D_FORTIFY_SOURCE=2>")
  add_link_options("$<$<CONFIG:Release>:-Wl,-z,relro,-z,now>")
endif()
