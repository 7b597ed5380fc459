# Run by CPack after it built the packages (CPACK_POST_BUILD_SCRIPTS): takes
# out of each .deb the postinst and postrm scripts whose only work is an
# ldconfig call, which CPack writes for every package with a library in
# /usr/lib. The library package's ldconfig trigger (activate-noawait
# ldconfig) does that work, as Debian policy prefers.
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  if(NOT deb MATCHES "\\.deb$")
    continue()
  endif()
  set(tree ${CPACK_TOPLEVEL_DIRECTORY}/drop-ldconfig)
  file(REMOVE_RECURSE ${tree})
  execute_process(COMMAND dpkg-deb --raw-extract ${deb} ${tree} COMMAND_ERROR_IS_FATAL ANY)
  set(dropped OFF)
  foreach(script postinst postrm)
    set(path ${tree}/DEBIAN/${script})
    if(NOT EXISTS ${path})
      continue()
    endif()
    # What is left without the shell's boilerplate and the ldconfig call.
    file(STRINGS ${path} lines)
    list(FILTER lines EXCLUDE REGEX "^[ \t]*(#.*|set -e|ldconfig|if \\[ \"\\$1\" = \"(configure|remove)\" \\]; then|fi|exit 0)?[ \t]*$")
    if(lines)
      message(STATUS "${deb}: ${script} does more than ldconfig; kept")
    else()
      file(REMOVE ${path})
      set(dropped ON)
    endif()
  endforeach()
  if(dropped)
    execute_process(COMMAND dpkg-deb --root-owner-group --build ${tree} ${deb} OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
    message(STATUS "${deb}: ldconfig scripts dropped; the ldconfig trigger stays")
  endif()
  file(REMOVE_RECURSE ${tree})
endforeach()
