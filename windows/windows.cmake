# The Windows build: the component library with the Win32 platform layer and
# the in-process server DLL with its type library and version resource.
# Included by the top-level CMakeLists.txt when cross-compiling with
# windows/mingw-x86_64.cmake (64-bit) or windows/mingw-i686.cmake (32-bit).

if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(AUDIOINFO_WINDOWS_BITS 64)
  set(AUDIOINFO_WINDOWS_ARCH x64)
else()
  set(AUDIOINFO_WINDOWS_BITS 32)
  set(AUDIOINFO_WINDOWS_ARCH x86)
endif()

# libogg and libvorbis, cross-built by windows/build-vorbis.sh.
set(AUDIOINFO_WINDOWS_DEPS "${PROJECT_BINARY_DIR}/deps" CACHE PATH "Prefix of the cross-built libogg and libvorbis")
foreach(lib vorbisfile vorbisenc vorbis ogg)
  if(NOT EXISTS "${AUDIOINFO_WINDOWS_DEPS}/lib/lib${lib}.a")
    message(FATAL_ERROR "lib${lib}.a not found in ${AUDIOINFO_WINDOWS_DEPS}: run windows/build-vorbis.sh first")
  endif()
endforeach()
add_library(windows_vorbis INTERFACE)
target_include_directories(windows_vorbis SYSTEM INTERFACE "${AUDIOINFO_WINDOWS_DEPS}/include")
target_link_libraries(windows_vorbis INTERFACE
  "${AUDIOINFO_WINDOWS_DEPS}/lib/libvorbisfile.a" "${AUDIOINFO_WINDOWS_DEPS}/lib/libvorbisenc.a"
  "${AUDIOINFO_WINDOWS_DEPS}/lib/libvorbis.a" "${AUDIOINFO_WINDOWS_DEPS}/lib/libogg.a")

# GCC 12 at -O3 warns falsely about overlapping copies in std::string concatenation.
add_compile_options(-Wno-restrict)
# The minimum Windows version (windows/mingw-toolchain.cmake): the headers
# declare its calls and none newer, and every PE header states it.
math(EXPR AUDIOINFO_WINNT "(${AUDIOINFO_WINDOWS_MINIMUM_MAJOR} << 8) | ${AUDIOINFO_WINDOWS_MINIMUM_MINOR}" OUTPUT_FORMAT HEXADECIMAL)
add_link_options(
  "LINKER:--major-os-version,${AUDIOINFO_WINDOWS_MINIMUM_MAJOR},--minor-os-version,${AUDIOINFO_WINDOWS_MINIMUM_MINOR}"
  "LINKER:--major-subsystem-version,${AUDIOINFO_WINDOWS_MINIMUM_MAJOR},--minor-subsystem-version,${AUDIOINFO_WINDOWS_MINIMUM_MINOR}")
add_compile_definitions(_WIN32_WINNT=${AUDIOINFO_WINNT} WINVER=${AUDIOINFO_WINNT} UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN)

# The component: the POSIX file layer is replaced by src/platform/win32.
file(GLOB_RECURSE AUDIOINFO_SOURCES CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/src/model/*.cpp
  ${PROJECT_SOURCE_DIR}/src/core/*.cpp
  ${PROJECT_SOURCE_DIR}/src/platform/*.cpp
  ${PROJECT_SOURCE_DIR}/src/formats/*.cpp)
list(FILTER AUDIOINFO_SOURCES EXCLUDE REGEX "/src/platform/file\\.cpp$")
add_library(audioinfo STATIC ${AUDIOINFO_SOURCES})
target_include_directories(audioinfo PUBLIC ${PROJECT_SOURCE_DIR}/include ${AUDIOINFO_VERSION_INCLUDE_DIR} ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(audioinfo PUBLIC windows_vorbis PRIVATE audioinfo_warnings)

# The IDL and the COM header come from the interface table through a
# generator built for this machine.
find_program(AUDIOINFO_HOST_CXX NAMES c++ g++ clang++ REQUIRED)
find_program(AUDIOINFO_WIDL NAMES ${AUDIOINFO_MINGW_TRIPLE}-widl x86_64-w64-mingw32-widl widl REQUIRED)
set(AUDIOINFO_STDOLE_DIR /usr/lib/x86_64-linux-gnu/wine/x86_64-windows CACHE PATH "Folder of stdole2.tlb")
set(generated ${PROJECT_BINARY_DIR}/generated)
set(table_sources
  ${PROJECT_SOURCE_DIR}/src/server/idl_main.cpp
  ${PROJECT_SOURCE_DIR}/src/server/idl_writer.cpp
  ${PROJECT_SOURCE_DIR}/src/server/interface_table.cpp)
add_custom_command(
  OUTPUT ${generated}/audioinfo_idl
  COMMAND ${CMAKE_COMMAND} -E make_directory ${generated}
  COMMAND ${AUDIOINFO_HOST_CXX} -std=c++20 -O1 -I${PROJECT_SOURCE_DIR}/include -I${PROJECT_SOURCE_DIR}/src
          ${table_sources} -o ${generated}/audioinfo_idl
  DEPENDS ${table_sources} ${PROJECT_SOURCE_DIR}/src/server/interface_table.h ${PROJECT_SOURCE_DIR}/src/server/idl_writer.h
  COMMENT "Building the IDL generator for the build machine")
add_custom_command(
  OUTPUT ${generated}/audio_information2.idl ${generated}/audio_information2_com.h
  COMMAND ${generated}/audioinfo_idl ${generated}/audio_information2.idl ${generated}/audio_information2_com.h
          automation_base.idl
  DEPENDS ${generated}/audioinfo_idl
  COMMENT "Generating the IDL and the COM header from the interface table")
add_custom_command(
  OUTPUT ${generated}/audio_information2.tlb
  COMMAND ${AUDIOINFO_WIDL} --win${AUDIOINFO_WINDOWS_BITS} -L ${AUDIOINFO_STDOLE_DIR} -I ${PROJECT_SOURCE_DIR}/src/server -t
          -o ${generated}/audio_information2.tlb ${generated}/audio_information2.idl
  DEPENDS ${generated}/audio_information2.idl ${PROJECT_SOURCE_DIR}/src/server/automation_base.idl
  COMMENT "Compiling the type library")
# The type library and the version resource.
set(AUDIOINFO_TYPELIB_FILE ${generated}/audio_information2.tlb)
configure_file(${PROJECT_SOURCE_DIR}/src/server/win32/server.rc.in ${generated}/server.rc @ONLY)
set_source_files_properties(${generated}/server.rc PROPERTIES
  OBJECT_DEPENDS "${generated}/audio_information2.tlb;${AUDIOINFO_VERSION_INCLUDE_DIR}/audioinfo/version.h")

file(GLOB SERVER_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/server/win32/*.cpp)
add_library(audioinfo_server_dll SHARED
  ${SERVER_SOURCES}
  ${PROJECT_SOURCE_DIR}/src/server/idl_writer.cpp
  ${PROJECT_SOURCE_DIR}/src/server/interface_table.cpp
  ${PROJECT_SOURCE_DIR}/src/server/tag_members.cpp
  ${generated}/audio_information2_com.h
  ${generated}/audio_information2.tlb
  ${generated}/server.rc
  ${PROJECT_SOURCE_DIR}/src/server/win32/server.def)
set_target_properties(audioinfo_server_dll PROPERTIES OUTPUT_NAME AudioInformation2 PREFIX "")
target_include_directories(audioinfo_server_dll PRIVATE ${generated} ${AUDIOINFO_VERSION_INCLUDE_DIR})
target_link_libraries(audioinfo_server_dll PRIVATE audioinfo audioinfo_warnings ole32 oleaut32 advapi32 uuid)
target_link_options(audioinfo_server_dll PRIVATE -static -static-libgcc -static-libstdc++ -s)
if(AUDIOINFO_WINDOWS_BITS EQUAL 32)
  # The .def file names the entry points undecorated; on x86 they are __stdcall
  # (DllGetClassObject@12), and the linker is to export them under those names.
  target_link_options(audioinfo_server_dll PRIVATE -Wl,--enable-stdcall-fixup)
endif()

# A compiled client that tests the registered server under Wine (tests/wine/run.sh).
add_executable(server_client_test ${PROJECT_SOURCE_DIR}/tests/wine/server_client.cpp ${generated}/audio_information2_com.h)
target_include_directories(server_client_test PRIVATE ${generated} ${PROJECT_SOURCE_DIR}/include ${AUDIOINFO_VERSION_INCLUDE_DIR})
target_link_libraries(server_client_test PRIVATE audioinfo_warnings ole32 oleaut32 uuid version)
target_link_options(server_client_test PRIVATE -static -static-libgcc -static-libstdc++ -s)

# The Win32 platform layer, checked under Wine (tests/wine/run.sh).
add_executable(platform_check ${PROJECT_SOURCE_DIR}/tests/wine/platform_check.cpp)
target_link_libraries(platform_check PRIVATE audioinfo audioinfo_warnings)
target_link_options(platform_check PRIVATE -static -static-libgcc -static-libstdc++ -s)
