# The package tests: the packages tools/package.sh left in TARNWICK_DIST_DIR,
# installed or unpacked and run as users get them (the Debian package, the
# .tar.gz, the Windows .zip and installer under Wine). Registered only when
# that folder is given; tools/test.sh makes the packages and gives it.
set(TARNWICK_DIST_DIR "" CACHE PATH "Folder holding the packages tools/package.sh made, for the package tests")
if(TARNWICK_DIST_DIR)
  file(GLOB PACKAGE_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/package/test_*.sh)
  foreach(src ${PACKAGE_TESTS})
    get_filename_component(name ${src} NAME_WE)
    add_test(NAME package_${name} COMMAND bash ${src})
    set_tests_properties(package_${name} PROPERTIES
      LABELS package TIMEOUT 600 PROCESSORS 2
      ENVIRONMENT "TARNWICK_DIST_DIR=${TARNWICK_DIST_DIR};TARNWICK_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  endforeach()
endif()
