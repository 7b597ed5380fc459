# cmake --install: the headers, the library, the CMake package
# (find_package(audioinfo) gives audioinfo::audioinfo), the pkg-config file,
# the tool with its man page and bash completion, and the documents.
include(CMakePackageConfigHelpers)

set(AUDIOINFO_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/audioinfo)
set(AUDIOINFO_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/audioinfo)

# Components, one per Debian package (cmake/packaging.cmake): library (the
# shared library with its SONAME), development (headers, the .so link, the
# static library, CMake and pkg-config files), tool (audioinfo, its man
# page and completion) and, for make deb, python (the module).
install(TARGETS audioinfo EXPORT audioinfoTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library NAMELINK_COMPONENT development
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT library)
# audio_state.h is the library's own record behind the object: not installed,
# so its layout is free to change (the object holds it behind a pointer).
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/audioinfo DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  COMPONENT development FILES_MATCHING PATTERN "*.h" PATTERN "audio_state.h" EXCLUDE)
install(FILES ${AUDIOINFO_VERSION_INCLUDE_DIR}/audioinfo/version.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/audioinfo
  COMPONENT development)
install(EXPORT audioinfoTargets NAMESPACE audioinfo:: DESTINATION ${AUDIOINFO_CMAKE_DIR} COMPONENT development)

set(AUDIOINFO_STATIC_LIBRARY OFF)
if(NOT BUILD_SHARED_LIBS)
  set(AUDIOINFO_STATIC_LIBRARY ON)
endif()
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/audioinfoConfig.cmake.in
  ${PROJECT_BINARY_DIR}/package/audioinfoConfig.cmake
  INSTALL_DESTINATION ${AUDIOINFO_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/audioinfoConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/package/audioinfoConfig.cmake ${PROJECT_BINARY_DIR}/package/audioinfoConfigVersion.cmake
  DESTINATION ${AUDIOINFO_CMAKE_DIR} COMPONENT development)

# pkg-config: a static library names the Vorbis libraries it needs.
if(BUILD_SHARED_LIBS)
  set(AUDIOINFO_PC_REQUIRES_PRIVATE "vorbisfile vorbisenc vorbis ogg")
  set(AUDIOINFO_PC_REQUIRES "")
else()
  set(AUDIOINFO_PC_REQUIRES_PRIVATE "")
  set(AUDIOINFO_PC_REQUIRES "vorbisfile vorbisenc vorbis ogg")
endif()
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(AUDIOINFO_PC_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
else()
  set(AUDIOINFO_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
endif()
if(IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(AUDIOINFO_PC_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}")
else()
  set(AUDIOINFO_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()
# The prefix is written when the file is installed, so that an install into
# another prefix (cmake --install --prefix, CPack) names its own.
set(AUDIOINFO_PC_PREFIX "@prefix@")
configure_file(${PROJECT_SOURCE_DIR}/cmake/audioinfo.pc.in ${PROJECT_BINARY_DIR}/package/audioinfo.pc.in @ONLY)
install(CODE "
  set(prefix \"\${CMAKE_INSTALL_PREFIX}\")
  configure_file(\"${PROJECT_BINARY_DIR}/package/audioinfo.pc.in\" \"${PROJECT_BINARY_DIR}/package/audioinfo.pc\" @ONLY)
" COMPONENT development)
install(FILES ${PROJECT_BINARY_DIR}/package/audioinfo.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
  COMPONENT development)

# AUDIOINFO_DEBIAN (make deb): the files as Debian packages have them, the
# man page compressed and each package's copyright and changelog in its own
# documentation folder (cmake/debian_docs.cmake).
option(AUDIOINFO_DEBIAN "Install for the Debian packages of make deb" OFF)
if(TARGET audioinfo_cli)
  install(TARGETS audioinfo_cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tool)
  set(AUDIOINFO_MAN_PAGE ${PROJECT_SOURCE_DIR}/tools/audioinfo/audioinfo.1)
  if(AUDIOINFO_DEBIAN)
    set(AUDIOINFO_MAN_PAGE ${PROJECT_BINARY_DIR}/package/audioinfo.1.gz)
    add_custom_command(OUTPUT ${AUDIOINFO_MAN_PAGE}
      COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/tools/audioinfo/audioinfo.1 > ${AUDIOINFO_MAN_PAGE}
      DEPENDS ${PROJECT_SOURCE_DIR}/tools/audioinfo/audioinfo.1 VERBATIM)
    add_custom_target(audioinfo_man_page ALL DEPENDS ${AUDIOINFO_MAN_PAGE})
  endif()
  install(FILES ${AUDIOINFO_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tool)
  install(FILES ${PROJECT_SOURCE_DIR}/tools/audioinfo/audioinfo.bash
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions RENAME audioinfo COMPONENT tool)
endif()
# The Python module for Debian's python3 (component python), with its stubs
# as the stub-only package audioinformation2-stubs, as the wheel has them.
if(AUDIOINFO_DEBIAN AND TARGET audioinformation2)
  set(AUDIOINFO_PYTHON_DIR lib/python3/dist-packages)
  install(TARGETS audioinformation2 LIBRARY DESTINATION ${AUDIOINFO_PYTHON_DIR} COMPONENT python)
  install(FILES ${PROJECT_BINARY_DIR}/python/audioinformation2.pyi
    DESTINATION ${AUDIOINFO_PYTHON_DIR}/audioinformation2-stubs RENAME __init__.pyi COMPONENT python)
endif()
if(AUDIOINFO_DEBIAN)
  include(${PROJECT_SOURCE_DIR}/cmake/debian_docs.cmake)
else()
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/README.md
    DESTINATION ${AUDIOINFO_DOC_DIR} COMPONENT development)
endif()
