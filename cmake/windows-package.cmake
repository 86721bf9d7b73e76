# What the Windows build ships, included by cmake/windows.cmake:
#   `cmake --install` lays out the one folder a user unzips or installs:
#     tarnwick.exe, the three textures (found beside the program at run
#     time), README.txt (the README's part for users) and LICENSE.txt;
#   CPack zips it as packages/tarnwick-VERSION-win64.zip, its files at the
#   top level, so that a double-click in the unzipped folder runs it;
#   the target `msi` builds packages/tarnwick-VERSION-win64.msi from the same
#   files with wixl (packaging/tarnwick.wxs.in).
set(generated ${CMAKE_BINARY_DIR}/generated)
# Notepad's own line ends.
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/packaging/README.txt.in ${generated}/README.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/LICENSE ${generated}/LICENSE.txt COPYONLY)
file(READ ${generated}/LICENSE.txt licence)
string(REPLACE "\n" "\r\n" licence "${licence}")
file(WRITE ${generated}/LICENSE.txt "${licence}")

set(TARNWICK_TEXTURES
  ${CMAKE_CURRENT_SOURCE_DIR}/assets/ball_color_map.jpg
  ${CMAKE_CURRENT_SOURCE_DIR}/assets/floor_color_map.jpg
  ${CMAKE_CURRENT_SOURCE_DIR}/assets/floor_light_map.jpg)
install(TARGETS tarnwick RUNTIME DESTINATION .)
install(FILES ${TARNWICK_TEXTURES} ${generated}/README.txt ${generated}/LICENSE.txt DESTINATION .)

set(CPACK_PACKAGE_NAME tarnwick)
set(CPACK_PACKAGE_VENDOR "The Tarnwick developers")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_GENERATOR ZIP)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_FILE_NAME tarnwick-${PROJECT_VERSION}-win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
include(CPack)

# The installer: its files staged by the same install rules.
find_program(WIXL_PROGRAM wixl)
if(WIXL_PROGRAM)
  # wixl takes only paths relative to the folder it runs in: the files are
  # staged under it.
  set(msi_dir ${CMAKE_BINARY_DIR}/msi)
  set(TARNWICK_STAGE ${msi_dir}/msi-stage)
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/packaging/tarnwick.wxs.in ${msi_dir}/tarnwick.wxs @ONLY)
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/platform/win32/resources/tarnwick.ico ${msi_dir}/tarnwick.ico COPYONLY)
  set(msi ${CMAKE_BINARY_DIR}/packages/tarnwick-${PROJECT_VERSION}-win64.msi)
  add_custom_command(OUTPUT ${msi}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${TARNWICK_STAGE}
    COMMAND ${CMAKE_COMMAND} --install ${CMAKE_BINARY_DIR} --prefix ${TARNWICK_STAGE} --strip
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packages
    COMMAND ${WIXL_PROGRAM} -a x64 -o ${msi} tarnwick.wxs
    WORKING_DIRECTORY ${msi_dir}
    DEPENDS tarnwick ${msi_dir}/tarnwick.wxs ${TARNWICK_TEXTURES} ${generated}/README.txt ${generated}/LICENSE.txt
    VERBATIM)
  add_custom_target(msi DEPENDS ${msi})
endif()
