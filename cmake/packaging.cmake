# make deb: one Debian package, audioinfo, of the tool, the library, its
# headers and its CMake and pkg-config files (cpack -G DEB in the build folder).
set(CPACK_PACKAGE_NAME audioinfo)
set(CPACK_PACKAGE_VENDOR "AudioInformation2 contributors")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION "The audioinfo tool prints and changes the properties, tags and cue points of audio files; libaudioinfo is the C++ component behind it.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "AudioInformation2 contributors <audioinfo@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
# The dependencies come from the linked libraries (dpkg-shlibdeps), the
# shlibs file and the ldconfig trigger from the shared library.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
