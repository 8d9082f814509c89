# Cross-building for 64-bit Windows with Debian's MinGW-w64 (the POSIX-thread
# flavour, for std::thread): `cmake --preset windows`. The programs built run
# here under Wine when it is installed (the tests, through ctest).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PELMARO_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${PELMARO_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PELMARO_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${PELMARO_MINGW_PREFIX}-windres)

# Libraries and packages come from the target's root; programs run at build
# time from the host's.
set(CMAKE_FIND_ROOT_PATH /usr/${PELMARO_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The header-only libraries (CLI11, stb) are the same for every target: those
# of the host's /usr/include are used (see PELMARO_HOST_HEADERS_DIR in the top
# CMakeLists.txt), while nothing compiled is ever taken from the host.
set(PELMARO_HOST_HEADERS_DIR /usr/include)

# Debian puts wine64 beside the wine loader, outside PATH.
find_program(PELMARO_WINE64 NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(PELMARO_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PELMARO_WINE64})
endif()
