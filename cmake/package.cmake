# The Linux packages, made by CPack from the install tree (cmake/install.cmake):
#   dist/tarnwick_VERSION_amd64.deb             installs under /usr
#   dist/tarnwick-VERSION-linux-x86_64.tar.gz  the install tree, to unpack anywhere
# tools/package.sh makes them from a release build.

set(CPACK_PACKAGE_NAME tarnwick)
set(CPACK_PACKAGE_VENDOR "The Tarnwick developers")
set(CPACK_PACKAGE_CONTACT "${TARNWICK_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "3D demo: roll a textured ball over a light-mapped floor")
set(CPACK_PACKAGE_DESCRIPTION_FILE ${CMAKE_CURRENT_SOURCE_DIR}/packaging/description.txt)
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_GENERATOR DEB TGZ)
set(CPACK_STRIP_FILES ON)
set(CPACK_THREADS 0)

# The .tar.gz: one top-level folder named as the archive.
set(CPACK_ARCHIVE_FILE_NAME tarnwick-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR})
set(CPACK_PACKAGE_FILE_NAME ${CPACK_ARCHIVE_FILE_NAME})

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Not "games": Debian keeps that section for programs installed in /usr/games,
# and this one is bin/tarnwick like every other install of it.
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What dpkg-shlibdeps cannot see: the font the overlay is drawn in (looked up
# through fontconfig by name) and Mesa's drivers, which libGL loads at run
# time (the software renderer among them); on Wayland, a libdecor plugin,
# which SDL's libdecor loads to draw the title bar where the compositor draws
# none (GNOME): without one the window has no bar, no close button. SDL's
# error box on Wayland is zenity's, which KDE does not ship.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2 | fonts-liberation, libdecor-0-plugin-1-cairo | libdecor-0-plugin-1")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri, zenity")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

# The packages' desktop entry starts `tarnwick` from the PATH: the .deb's
# program is in /usr/bin, and the .tar.gz cannot know where it will be
# unpacked (CPack installs it into a staging folder, whose path the install
# would otherwise write into Exec).
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/cmake/package-desktop-entry.cmake)

include(CPack)
