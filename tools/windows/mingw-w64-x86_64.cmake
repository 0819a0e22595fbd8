# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ZUNO_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZUNO_MINGW}-gcc)
set(CMAKE_CXX_COMPILER ${ZUNO_MINGW}-g++)
set(CMAKE_RC_COMPILER ${ZUNO_MINGW}-windres)
# Headers, libraries and CMake packages only from the compiler's own root and from the prefix
# of libraries built for Windows (ZUNO_WINDOWS_PREFIX, see build-deps.sh), never from the
# build machine's /usr; programs from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${ZUNO_MINGW})
if(ZUNO_WINDOWS_PREFIX)
  list(PREPEND CMAKE_FIND_ROOT_PATH ${ZUNO_WINDOWS_PREFIX})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
