# The Windows build: the shared code with the Win32 backend (platform/win32/)
# over system DLLs only. Included by the top-level CMakeLists.txt on WIN32.

include(${CMAKE_CURRENT_LIST_DIR}/sources.cmake)
file(GLOB WIN32_SOURCES CONFIGURE_DEPENDS platform/win32/*.cpp)
list(REMOVE_ITEM WIN32_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/platform/win32/win_main.cpp)

# Every file that includes <windows.h>, the backend's, the tests' and their
# helpers', gets it lean (no OLE, sockets or shell declarations unless it
# asks for them) and without the min and max macros, which would replace
# std::min and std::max.
add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX)

# The GL headers include <windows.h> unless these are defined, and its WM_,
# VK_, WS_ and PFD_ macros would replace the seam's constants of the same
# names. Code outside platform/win32/ gets the GL declarations without it.
add_library(tarnwick_gl_headers INTERFACE)
target_compile_definitions(tarnwick_gl_headers INTERFACE
  "WINGDIAPI=__declspec(dllimport)" APIENTRY=__stdcall CALLBACK=__stdcall)

# The backend is compiled on its own, with <windows.h> as it is.
add_library(tarnwick_win32 OBJECT ${WIN32_SOURCES})
target_include_directories(tarnwick_win32 PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})

add_library(tarnwick_core STATIC ${TARNWICK_SHARED_SOURCES} $<TARGET_OBJECTS:tarnwick_win32>)
target_include_directories(tarnwick_core PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(tarnwick_core PRIVATE tarnwick_gl_headers)
target_link_libraries(tarnwick_core PUBLIC glu32 opengl32 ole32 oleaut32 uuid gdi32 user32)

# What only tests link: the scripted backend.
add_library(tarnwick_test_support STATIC ${TARNWICK_TEST_SUPPORT_SOURCES})
target_link_libraries(tarnwick_test_support PUBLIC tarnwick_core)
target_link_libraries(tarnwick_test_support PRIVATE tarnwick_gl_headers)

# A GUI-subsystem program with its icon, version information and manifest.
# The resource compiler's inputs are not scanned for: named here, so that a
# changed manifest or icon rebuilds the program.
set_source_files_properties(platform/win32/resources/tarnwick.rc PROPERTIES OBJECT_DEPENDS
  "${CMAKE_CURRENT_SOURCE_DIR}/platform/win32/resources/tarnwick.manifest;${CMAKE_CURRENT_SOURCE_DIR}/platform/win32/resources/tarnwick.ico")
add_executable(tarnwick WIN32 platform/win32/win_main.cpp platform/win32/resources/tarnwick.rc)
target_link_libraries(tarnwick PRIVATE tarnwick_core)
set_target_properties(tarnwick PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

if(TARNWICK_TESTS)
  enable_testing()
  add_subdirectory(tests)
endif()
# The benchmarks measure the Linux program (glibc's allocator hooks, the SDL
# backend, valgrind's markers): not built here.

# The version resource's numbers come from project()'s version.
target_include_directories(tarnwick PRIVATE ${CMAKE_BINARY_DIR}/generated)

# What is shipped: the .zip and the installer.
include(${CMAKE_CURRENT_SOURCE_DIR}/cmake/windows-package.cmake)
