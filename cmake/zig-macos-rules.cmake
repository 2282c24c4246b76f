# Read after CMake's own Darwin rules (toolchain-zig-macos.cmake names it):
# modules are linked by ld64.lld-14 itself, not through the compiler, so
# options given as LINKER:... reach it as they are.
foreach(lang C CXX)
  set(CMAKE_${lang}_LINKER_WRAPPER_FLAG "")
  set(CMAKE_${lang}_CREATE_SHARED_MODULE
      "${GS_LD64} -arch ${GS_MACOS_ARCH} -platform_version macos ${GS_MACOS_MINIMUM} ${GS_MACOS_MINIMUM} -bundle <LINK_FLAGS> -o <TARGET> <OBJECTS> <LINK_LIBRARIES> ${GS_MACOS_LIBSYSTEM}")
endforeach()
