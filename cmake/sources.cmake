# The sources both builds share, listed once. Each build adds its own
# desktop's backend (Linux: platform/linux/ and platform/posix/; Windows:
# platform/win32/) in its own file.

file(GLOB TARNWICK_SHARED_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_LIST_DIR}/../app/*.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../math/*.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../scene/*.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../image/*.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../gl/*.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../platform/*.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../platform/model/*.cpp)
list(FILTER TARNWICK_SHARED_SOURCES EXCLUDE REGEX "/app/main\\.cpp$")

# Test-only code, kept out of the program: the scripted backend, and where
# the build has one, the GL test context.
file(GLOB TARNWICK_TEST_SUPPORT_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/../platform/scripted/*.cpp)
