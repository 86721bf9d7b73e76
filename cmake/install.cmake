# What `cmake --install` puts under the prefix on Linux, and so what the
# Debian package and the .tar.gz hold:
#   bin/tarnwick
#   share/tarnwick/            the three textures (found from bin/ at run time)
#   share/applications/        the desktop entry, org.tarnwick.Tarnwick.desktop
#   share/metainfo/            its AppStream metadata
#   share/icons/hicolor/NxN/apps/org.tarnwick.Tarnwick.png, 16 to 256 pixels
#   share/man/man6/tarnwick.6.gz
#   share/doc/tarnwick/        README.md, LICENSE, copyright, changelog.gz
include(GNUInstallDirs)

set(TARNWICK_APP_ID org.tarnwick.Tarnwick)
set(TARNWICK_MAINTAINER "The Tarnwick developers <tarnwick@tarnwick.invalid>")
# The date of the release itself, not of the build.
execute_process(COMMAND env LC_ALL=C date -u -R -d "${TARNWICK_RELEASE_DATE} 12:00:00"
  OUTPUT_VARIABLE TARNWICK_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE)

set(generated ${CMAKE_BINARY_DIR}/generated)
configure_file(packaging/${TARNWICK_APP_ID}.metainfo.xml.in ${generated}/${TARNWICK_APP_ID}.metainfo.xml @ONLY)
configure_file(packaging/changelog.in ${generated}/changelog @ONLY)
configure_file(packaging/tarnwick.6.in ${generated}/tarnwick.6 @ONLY)

# Compressed as Debian wants documentation: gzip -9, with no name or time
# inside, so that every build writes the same bytes.
find_program(GZIP_PROGRAM gzip REQUIRED)
foreach(file changelog tarnwick.6)
  add_custom_command(OUTPUT ${generated}/${file}.gz
    COMMAND ${GZIP_PROGRAM} -9nc ${generated}/${file} > ${generated}/${file}.gz
    DEPENDS ${generated}/${file} VERBATIM)
endforeach()

# The icon theme's sizes, drawn by the icon generator.
set(TARNWICK_ICON_SIZES 16 22 24 32 48 64 128 256)
set(icons)
foreach(size ${TARNWICK_ICON_SIZES})
  list(APPEND icons ${generated}/icons/${size}x${size}/apps/${TARNWICK_APP_ID}.png)
endforeach()
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_custom_command(OUTPUT ${icons}
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/tools/make-icon.py --png ${generated}/icons
    ${TARNWICK_APP_ID} ${TARNWICK_ICON_SIZES}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tools/make-icon.py VERBATIM)
add_custom_target(tarnwick_install_files ALL DEPENDS ${icons} ${generated}/changelog.gz ${generated}/tarnwick.6.gz)

install(TARGETS tarnwick RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES assets/ball_color_map.jpg assets/floor_color_map.jpg assets/floor_light_map.jpg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/tarnwick)
# The desktop entry is written at install time, when the prefix is known
# (cmake/install-desktop-entry.cmake).
install(CODE "
  set(TARNWICK_DESKTOP_TEMPLATE \"${CMAKE_CURRENT_SOURCE_DIR}/packaging/${TARNWICK_APP_ID}.desktop\")
  set(TARNWICK_DESKTOP_STAGING \"${generated}/install/${TARNWICK_APP_ID}.desktop\")
  set(TARNWICK_DESKTOP_NAME ${TARNWICK_APP_ID}.desktop)
  set(TARNWICK_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
  set(TARNWICK_DATADIR \"${CMAKE_INSTALL_DATADIR}\")
  include(\"${CMAKE_CURRENT_SOURCE_DIR}/cmake/install-desktop-entry.cmake\")
")
install(FILES ${generated}/${TARNWICK_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${generated}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${generated}/tarnwick.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES README.md LICENSE packaging/copyright ${generated}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tarnwick)
