# Cross build for Windows x86-64 with Debian's mingw-w64 (win32 thread model,
# so no pthread DLL).  Programs built here run under wine when it is present,
# each build tree in its own quiet wine prefix unless WINEPREFIX names one.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-win32)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-win32)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR AND EXISTS /usr/lib/wine/wine64)
  if(DEFINED ENV{WINEPREFIX} AND NOT "$ENV{WINEPREFIX}" STREQUAL "")
    set(gs_wineprefix "$ENV{WINEPREFIX}")
  else()
    set(gs_wineprefix "${CMAKE_BINARY_DIR}/wineprefix")
  endif()
  # No .NET or HTML engine: a fresh prefix would otherwise offer to install them.
  set(CMAKE_CROSSCOMPILING_EMULATOR env WINEPREFIX=${gs_wineprefix} WINEDEBUG=-all
      "WINEDLLOVERRIDES=mscoree,mshtml=" /usr/lib/wine/wine64)
endif()
