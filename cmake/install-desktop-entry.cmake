# Run by `cmake --install` (and by CPack's install into its staging folder):
# writes the desktop entry under the prefix given at install time. A desktop
# starts Exec's program from its own PATH, which holds /usr/bin but seldom
# an install prefix of the user's own (a desktop that cannot find it drops
# the entry), so anywhere but /usr the entry names the installed program by
# its full path. DESTDIR is left out of that path: it stages files for a
# package that puts them under the prefix itself.
#
# Given: TARNWICK_DESKTOP_TEMPLATE (the entry with Exec=tarnwick),
# TARNWICK_DESKTOP_STAGING (a scratch file), TARNWICK_DESKTOP_NAME (the
# installed file's name), TARNWICK_BINDIR and TARNWICK_DATADIR (relative to the prefix), and CMAKE_INSTALL_PREFIX.
file(READ "${TARNWICK_DESKTOP_TEMPLATE}" entry)
if(NOT CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(program "${CMAKE_INSTALL_PREFIX}/${TARNWICK_BINDIR}/tarnwick")
  string(REGEX REPLACE "/+" "/" program "${program}")
  # A relative prefix is taken from the folder the install runs in, as the
  # other files' places are.
  get_filename_component(program "${program}" ABSOLUTE BASE_DIR "$ENV{PWD}")
  # An argument with anything but plain characters is quoted, with the
  # characters the entry format reserves inside quotes escaped; then every
  # backslash is doubled, as the entry's string values want, and a percent
  # sign (which begins a field code) is doubled.
  if(NOT program MATCHES "^[A-Za-z0-9/._+,@:-]+$")
    foreach(reserved "\\" "\"" "`" "$")
      string(REPLACE "${reserved}" "\\${reserved}" program "${program}")
    endforeach()
    string(REPLACE "\\" "\\\\" program "\"${program}\"")
    string(REPLACE "%" "%%" program "${program}")
  endif()
  string(REPLACE "\nExec=tarnwick\n" "\nExec=${program}\n" entry "${entry}")
endif()
file(WRITE "${TARNWICK_DESKTOP_STAGING}" "${entry}")
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${TARNWICK_DATADIR}/applications" TYPE FILE
  RENAME ${TARNWICK_DESKTOP_NAME} FILES "${TARNWICK_DESKTOP_STAGING}")
