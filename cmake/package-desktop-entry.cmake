# Run by CPack once the files to package are staged in
# CPACK_TEMPORARY_DIRECTORY: the staged desktop entry starts `tarnwick`
# from the PATH, whatever prefix the staging install was given.
file(GLOB_RECURSE entries "${CPACK_TEMPORARY_DIRECTORY}/*.desktop")
list(FILTER entries INCLUDE REGEX "/applications/org\\.tarnwick\\.Tarnwick\\.desktop$")
if(NOT entries)
  message(FATAL_ERROR "no desktop entry staged in ${CPACK_TEMPORARY_DIRECTORY}")
endif()
foreach(entry ${entries})
  file(READ "${entry}" text)
  string(REGEX REPLACE "\nExec=[^\n]*\n" "\nExec=tarnwick\n" text "${text}")
  file(WRITE "${entry}" "${text}")
endforeach()
