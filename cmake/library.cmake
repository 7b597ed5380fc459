# libaudioinfo, shared or static by BUILD_SHARED_LIBS, and the static library
# of the same objects that the project's own programs link.
#
# The public library exports the API of include/audioinfo (AUDIOINFO_API)
# and nothing else: the objects are built with hidden visibility. The tool,
# the tests, the fuzz targets, the benchmarks and the Python binding reach the
# internals in src/, so they link audioinfo_internal, which holds the same
# objects in a static archive (hidden symbols link there as any other).
file(GLOB_RECURSE AUDIOINFO_SOURCES CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/src/model/*.cpp
  ${PROJECT_SOURCE_DIR}/src/core/*.cpp
  ${PROJECT_SOURCE_DIR}/src/platform/*.cpp
  ${PROJECT_SOURCE_DIR}/src/formats/*.cpp)
list(FILTER AUDIOINFO_SOURCES EXCLUDE REGEX "/src/platform/win32/")

set(AUDIOINFO_PUBLIC_INCLUDES
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
  $<BUILD_INTERFACE:${AUDIOINFO_VERSION_INCLUDE_DIR}>
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)

add_library(audioinfo_objects OBJECT ${AUDIOINFO_SOURCES})
target_include_directories(audioinfo_objects PUBLIC ${AUDIOINFO_PUBLIC_INCLUDES} PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_compile_features(audioinfo_objects PUBLIC cxx_std_20)
target_compile_definitions(audioinfo_objects PRIVATE AUDIOINFO_BUILDING)
target_link_libraries(audioinfo_objects PRIVATE PkgConfig::AUDIOINFO_VORBIS audioinfo_warnings)
set_target_properties(audioinfo_objects PROPERTIES
  POSITION_INDEPENDENT_CODE ON
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON)

add_library(audioinfo $<TARGET_OBJECTS:audioinfo_objects>)
add_library(audioinfo::audioinfo ALIAS audioinfo)
target_include_directories(audioinfo PUBLIC ${AUDIOINFO_PUBLIC_INCLUDES})
# The library is built as C++20; its installed headers need C++17 only, the
# default of GCC 12 and clang 14, so a consumer's target gets at least C++17.
target_compile_features(audioinfo INTERFACE cxx_std_17)
target_link_libraries(audioinfo PRIVATE PkgConfig::AUDIOINFO_VORBIS)
set_target_properties(audioinfo PROPERTIES
  VERSION ${PROJECT_VERSION}
  SOVERSION ${PROJECT_VERSION_MAJOR}
  EXPORT_NAME audioinfo)
if(BUILD_SHARED_LIBS)
  target_compile_definitions(audioinfo INTERFACE AUDIOINFO_SHARED)
endif()

add_library(audioinfo_internal STATIC $<TARGET_OBJECTS:audioinfo_objects>)
target_include_directories(audioinfo_internal PUBLIC
  ${PROJECT_SOURCE_DIR}/include ${AUDIOINFO_VERSION_INCLUDE_DIR} ${PROJECT_SOURCE_DIR}/src)
target_compile_features(audioinfo_internal PUBLIC cxx_std_20)
target_link_libraries(audioinfo_internal PUBLIC PkgConfig::AUDIOINFO_VORBIS)

# Every public header compiles on its own as C++17, with the library's usage
# requirements only (no src/): one translation unit per header, built with the tests.
if(AUDIOINFO_TESTS)
  file(GLOB AUDIOINFO_PUBLIC_HEADERS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/include/audioinfo/*.h)
  set(AUDIOINFO_HEADER_CHECKS "")
  foreach(header ${AUDIOINFO_PUBLIC_HEADERS})
    get_filename_component(name ${header} NAME_WE)
    set(check ${PROJECT_BINARY_DIR}/header_check/${name}.cpp)
    file(CONFIGURE OUTPUT ${check} CONTENT "#include \"audioinfo/${name}.h\"\n")
    list(APPEND AUDIOINFO_HEADER_CHECKS ${check})
  endforeach()
  add_library(audioinfo_header_check OBJECT ${AUDIOINFO_HEADER_CHECKS})
  target_link_libraries(audioinfo_header_check PRIVATE audioinfo audioinfo_warnings)
  set_target_properties(audioinfo_header_check PROPERTIES CXX_STANDARD 17 CXX_STANDARD_REQUIRED ON)
endif()
