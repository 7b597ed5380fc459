# Cross-compiling for Windows with Debian's mingw-w64 (POSIX thread model).
# Included by mingw-x86_64.cmake and mingw-i686.cmake, which set
# CMAKE_SYSTEM_PROCESSOR and AUDIOINFO_MINGW_TRIPLE first.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${AUDIOINFO_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${AUDIOINFO_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${AUDIOINFO_MINGW_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${AUDIOINFO_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The oldest Windows the DLL and the programs run on: Vista (6.0), the first
# with calls the platform layer and the server import (RegDeleteTreeW,
# RegGetValueW, CompareStringOrdinal, GetTickCount64). The PE header states it
# (windows/windows.cmake sets the OS and subsystem versions and the headers'
# _WIN32_WINNT from these).
set(AUDIOINFO_WINDOWS_MINIMUM_MAJOR 6)
set(AUDIOINFO_WINDOWS_MINIMUM_MINOR 0)
