# make deb: the Debian packages, one per install component (cpack -G DEB in
# the build folder): libaudioinfo2 (the shared library, named by its SONAME),
# libaudioinfo-dev (headers, the .so link, CMake and pkg-config files),
# audioinfo (the tool with its man page and bash completion) and, when the
# binding is built, python3-audioinformation2 (the module and its stubs).
set(CPACK_PACKAGE_NAME audioinfo)
set(CPACK_PACKAGE_VENDOR "AudioInformation2 contributors")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "audio file properties, tags and cue points")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL library development tool)
if(TARGET audioinformation2)
  list(APPEND CPACK_COMPONENTS_ALL python)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "AudioInformation2 contributors <maintainers@audioinformation2.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME libaudioinfo2)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
set(CPACK_COMPONENT_LIBRARY_DESCRIPTION "libaudioinfo reads an audio file's technical properties, tags and cue
points (WAV, MPEG audio, Ogg Vorbis, Musepack, AVI, WMA and more), lets
the program change them and writes them back.")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libaudioinfo-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "libaudioinfo2 (= ${PROJECT_VERSION})")
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION "The C++17 headers of libaudioinfo, its CMake package
(audioinfo::audioinfo) and its pkg-config file.")
set(CPACK_DEBIAN_TOOL_PACKAGE_NAME audioinfo)
set(CPACK_COMPONENT_TOOL_DESCRIPTION "The audioinfo tool prints and changes the properties, tags and cue
points of audio files and scans libraries of them into SQLite.")
# The scan opens SQLite (and, for a postgresql:// catalog, libpq) when it
# opens a catalog, so dpkg-shlibdeps does not see them: the tool and the
# module name them.
set(AUDIOINFO_DEBIAN_CATALOG_DEPENDS "libsqlite3-0 (>= 3.20.0)")
set(CPACK_DEBIAN_TOOL_PACKAGE_DEPENDS ${AUDIOINFO_DEBIAN_CATALOG_DEPENDS})
set(CPACK_DEBIAN_TOOL_PACKAGE_SUGGESTS libpq5)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SUGGESTS libpq5)

# The module is built for one Python version: the package depends on that one.
set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-audioinformation2)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
if(TARGET audioinformation2)
  math(EXPR AUDIOINFO_PYTHON_NEXT_MINOR "${Python_VERSION_MINOR} + 1")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
    "python3 (>= ${Python_VERSION_MAJOR}.${Python_VERSION_MINOR}~), python3 (<< ${Python_VERSION_MAJOR}.${AUDIOINFO_PYTHON_NEXT_MINOR}), ${AUDIOINFO_DEBIAN_CATALOG_DEPENDS}")
endif()
set(CPACK_COMPONENT_PYTHON_DESCRIPTION "The Python 3 module audioinformation2 reads and writes the properties,
tags and cue points of audio files (audioinformation2.File, and the
automation-style AudioInformation2 object), and scans folders of them.
Its type stubs come as audioinformation2-stubs.")

# The dependencies come from the linked libraries (dpkg-shlibdeps).
# libaudioinfo2 carries its shlibs file (programs built against it depend on
# this version or later of the same SONAME) and the ldconfig trigger, as
# Debian's own library packages do, instead of maintainer scripts.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# scan opens SQLite, and libpq for a PostgreSQL catalog, when it opens a
# catalog rather than at the tool's start, so dpkg-shlibdeps can't see them:
# SQLite is the default catalog, PostgreSQL an option.
set(CPACK_DEBIAN_TOOL_PACKAGE_DEPENDS "libsqlite3-0 (>= 3.20.0)")
get_property(AUDIOINFO_PACKAGE_WITH_POSTGRESQL GLOBAL PROPERTY AUDIOINFO_WITH_POSTGRESQL)
if(AUDIOINFO_PACKAGE_WITH_POSTGRESQL)
  set(CPACK_DEBIAN_TOOL_PACKAGE_RECOMMENDS "libpq5")
endif()
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(AUDIOINFO_DEBIAN_CONTROL ${PROJECT_BINARY_DIR}/package/debian-control)
file(WRITE ${AUDIOINFO_DEBIAN_CONTROL}/shlibs
  "libaudioinfo ${PROJECT_VERSION_MAJOR} libaudioinfo2 (>= ${PROJECT_VERSION})\n")
file(WRITE ${AUDIOINFO_DEBIAN_CONTROL}/triggers "activate-noawait ldconfig\n")
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_EXTRA ${AUDIOINFO_DEBIAN_CONTROL}/shlibs ${AUDIOINFO_DEBIAN_CONTROL}/triggers)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# CPack adds postinst and postrm scripts that call ldconfig to a package with
# a library in /usr/lib; the trigger above does that job, so a script run
# after packaging takes them out again.
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/debian_drop_ldconfig_scripts.cmake)
set(CPACK_STRIP_FILES ON)
include(CPack)
