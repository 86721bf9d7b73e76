# The Windows tests, cross-built and run through CMAKE_CROSSCOMPILING_EMULATOR
# (Wine). Included by tests/CMakeLists.txt on WIN32. tools/test-windows.sh
# runs them with a Wine prefix of their own on a virtual display.

# GoogleTest from Debian's source package (libgtest-dev), built for Windows.
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
set(TARNWICK_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's source folder")
add_subdirectory(${TARNWICK_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# One test per executable: each Wine process costs a start of its own, so the
# cases of a file run in one.
function(tarnwick_windows_test src label)
  get_filename_component(name ${src} NAME_WE)
  add_executable(${name} ${src} ${ARGN})
  target_link_libraries(${name} PRIVATE tarnwick_test_support GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE TARNWICK_ASSETS_DIR="${CMAKE_SOURCE_DIR}/assets")
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  add_test(NAME ${label}_${name} COMMAND ${name})
  set_tests_properties(${label}_${name} PROPERTIES LABELS ${label} TIMEOUT 300)
endfunction()

# Unit tests that hold on any desktop (scripted platform); tests/linux/
# holds those of the Linux build alone.
file(GLOB UNIT_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/unit/*.cpp)
foreach(src ${UNIT_TESTS})
  get_filename_component(name ${src} NAME_WE)
  tarnwick_windows_test(${src} unit)
  target_link_libraries(${name} PRIVATE tarnwick_gl_headers)
endforeach()
# The seam's contract, on the scripted backend.
target_sources(test_seam_contract PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/contract/seam_contract.cpp)
target_include_directories(test_seam_contract PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})

# The Win32 backend's own behaviour and the GDI and OLE paths: real windows,
# so one at a time, each wanting the focus for its own.
# The helpers speak to the desktop past the seam, so they are built with
# <windows.h> and apart from the tests, which include only the seam.
file(GLOB WIN32_TEST_HELPERS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/win32/helpers/*.cpp)
add_library(win32_test_helpers STATIC ${WIN32_TEST_HELPERS})
target_include_directories(win32_test_helpers PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
file(GLOB WIN32_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/win32/test_*.cpp)
foreach(src ${WIN32_TESTS})
  get_filename_component(name ${src} NAME_WE)
  tarnwick_windows_test(${src} win32)
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  if(name MATCHES "^test_win32_")
    target_link_libraries(${name} PRIVATE win32_test_helpers tarnwick_gl_headers)
  endif()
  if(name STREQUAL "test_program_manifest")
    target_compile_definitions(${name} PRIVATE TARNWICK_EXE_PATH="$<TARGET_FILE:tarnwick>")
    add_dependencies(${name} tarnwick)
  endif()
  list(APPEND WIN32_TEST_NAMES win32_${name})
  set_tests_properties(win32_${name} PROPERTIES RUN_SERIAL TRUE)
endforeach()

# The seam's contract on the Win32 backend: real windows, like the tests above.
tarnwick_windows_test(${CMAKE_CURRENT_SOURCE_DIR}/contract/seam_contract_win32.cpp win32
                      ${CMAKE_CURRENT_SOURCE_DIR}/contract/seam_contract.cpp)
target_include_directories(seam_contract_win32 PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(seam_contract_win32 PRIVATE win32_test_helpers tarnwick_gl_headers)
set_tests_properties(win32_seam_contract_win32 PROPERTIES RUN_SERIAL TRUE)
list(APPEND WIN32_TEST_NAMES win32_seam_contract_win32)
# Helpers that the end-to-end tests run under Wine.
add_executable(e2e_set_display_mode e2e-windows/helpers/set_display_mode.c)
add_executable(e2e_show_window e2e-windows/helpers/show_window.c)
add_executable(e2e_key_seen e2e-windows/helpers/key_seen.c)
add_executable(e2e_send_dpi_changed e2e-windows/helpers/send_dpi_changed.c)

# End-to-end: tarnwick.exe under Wine in a real window on a virtual X server
# with openbox, driven by xdotool.
file(GLOB E2E_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/e2e-windows/test_*.sh)
foreach(src ${E2E_TESTS})
  get_filename_component(name ${src} NAME_WE)
  add_test(NAME e2e_windows_${name} COMMAND bash ${src})
  set_tests_properties(e2e_windows_${name} PROPERTIES
    LABELS e2e TIMEOUT 600 PROCESSORS 2
    ENVIRONMENT "TARNWICK_EXE=$<TARGET_FILE:tarnwick>;TARNWICK_SOURCE_DIR=${CMAKE_SOURCE_DIR};TARNWICK_BUILD_DIR=${CMAKE_BINARY_DIR}")
  # After the tests in the shared prefix: once that prefix has been idle for
  # some seconds, Wine's first COM start-up in it (a window's input method)
  # waits ten seconds for its RPC service, in every process that follows.
  set_tests_properties(e2e_windows_${name} PROPERTIES DEPENDS "${WIN32_TEST_NAMES}")
endforeach()
