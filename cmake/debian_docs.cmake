# Each Debian package's /usr/share/doc/<package>: copyright (machine-readable,
# with the license's text) and changelog.gz (the Debian changelog of this
# native package, compressed as dpkg-deb wants: gzip -9n).
set(AUDIOINFO_DEBIAN_PACKAGES library libaudioinfo2 development libaudioinfo-dev tool audioinfo)
if(TARGET audioinformation2)
  list(APPEND AUDIOINFO_DEBIAN_PACKAGES python python3-audioinformation2)
endif()
set(AUDIOINFO_DEBIAN_MAINTAINER "AudioInformation2 contributors <maintainers@audioinformation2.invalid>")
string(TIMESTAMP AUDIOINFO_DEBIAN_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  # Reproducible: the date comes from the environment, as dpkg-buildpackage sets it.
  string(TIMESTAMP AUDIOINFO_DEBIAN_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
endif()
file(READ ${PROJECT_SOURCE_DIR}/LICENSE AUDIOINFO_LICENSE_TEXT)
string(REGEX REPLACE "\n\n" "\n .\n" AUDIOINFO_LICENSE_BODY "${AUDIOINFO_LICENSE_TEXT}")
string(REGEX REPLACE "\n([^ ])" "\n \\1" AUDIOINFO_LICENSE_BODY "${AUDIOINFO_LICENSE_BODY}")
string(REGEX REPLACE "\n+$" "" AUDIOINFO_LICENSE_BODY "${AUDIOINFO_LICENSE_BODY}")
set(AUDIOINFO_COPYRIGHT "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: AudioInformation2
Source: the AudioInformation2 source tree

Files: *
Copyright: 2024-2027 AudioInformation2 contributors
License: MIT

License: MIT
 ${AUDIOINFO_LICENSE_BODY}
")
list(LENGTH AUDIOINFO_DEBIAN_PACKAGES count)
math(EXPR last "${count} - 1")
foreach(i RANGE 0 ${last} 2)
  math(EXPR j "${i} + 1")
  list(GET AUDIOINFO_DEBIAN_PACKAGES ${i} component)
  list(GET AUDIOINFO_DEBIAN_PACKAGES ${j} package)
  set(folder ${PROJECT_BINARY_DIR}/package/debian-doc/${package})
  file(WRITE ${folder}/copyright "${AUDIOINFO_COPYRIGHT}")
  file(WRITE ${folder}/changelog "${package} (${PROJECT_VERSION}) unstable; urgency=medium

  * Release ${PROJECT_VERSION}: the changes are listed in CHANGELOG.md of the source tree.

 -- ${AUDIOINFO_DEBIAN_MAINTAINER}  ${AUDIOINFO_DEBIAN_DATE}
")
  execute_process(COMMAND gzip -9 -n -f ${folder}/changelog)
  install(FILES ${folder}/copyright ${folder}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
endforeach()
