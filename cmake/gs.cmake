# Flags and helpers shared by every target.

include(${CMAKE_CURRENT_LIST_DIR}/house.cmake)

# Every translation unit that inlines DSP code must evaluate each operation
# on its own: no contraction into fused multiply-adds, no fast-math.
add_compile_options(-ffp-contract=off -fno-fast-math -Wall -Wextra)
# The project's version, written in project() and nowhere else: the CLAP
# descriptors, the Audio Unit and the tools read it from here, Info.plist,
# the LV2 version and the archive's name from CMake.  The VST 3 factory's
# class records carry their own fixed version (src/engine/identity.h).
add_compile_definitions(GS_VERSION="${PROJECT_VERSION}")

# Who the plug-in is, for the files CMake writes (Info.plist, the preset
# folders): read from the one place the code has it, src/engine/identity.h.
# The Audio Unit's codes are character arrays there (identityAuSubtype[5]).
foreach(field Name Vendor ClapId AuManufacturer AuSubtype AuName AuFactoryFunction)
  file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../src/engine/identity.h line
       REGEX "identity${field}(\\[[0-9]*\\])? = \"")
  string(REGEX REPLACE ".*identity${field}(\\[[0-9]*\\])? = \"([^\"]*)\".*" "\\2" value "${line}")
  if(value STREQUAL "" OR value STREQUAL line)
    message(FATAL_ERROR "src/engine/identity.h gives no identity${field}")
  endif()
  string(TOUPPER ${field} upper)
  set(GS_IDENTITY_${upper} "${value}")
endforeach()
# The Audio Unit's version as a number, 0xMMMMmmpp, from project()'s first
# three parts, as identityAuVersion counts it.
math(EXPR GS_IDENTITY_AUVERSION
     "(${PROJECT_VERSION_MAJOR} << 16) | (${PROJECT_VERSION_MINOR} << 8) | ${PROJECT_VERSION_PATCH}")

# Reproducible outputs: two builds of one commit in different folders give
# the same bytes.  No folder of the build in any object (file names in
# debug information and __FILE__; the build folder's map comes last, so it
# wins where it lies inside the sources), no link time in a PE header and
# no debug map in a Mach-O file.
# The archiver writes zero times by default here (Debian's binutils).
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=. -ffile-prefix-map=${PROJECT_BINARY_DIR}=.)
if(WIN32)
  add_link_options(-Wl,--no-insert-timestamp)
elseif(APPLE)
  # The Mach-O linker's debug map names every object's path and time: none
  # in the file (debug information stays in the build tree's objects).
  add_link_options(LINKER:-S)
endif()

if(GS_WERROR)
  add_compile_options(-Werror)
endif()

if(GS_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
elseif(GS_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT GS_SANITIZE STREQUAL "")
  message(FATAL_ERROR "GS_SANITIZE must be empty, 'address' or 'thread'")
endif()
# The sanitizers' run-time options for every test of a sanitizer tree,
# however CTest is started (the suites, `ctest --preset asan`, ctest in the
# tree): any report fails the test that caused it.  CTest reads the file
# before it runs anything; the caller's own options come after ours.
set(gs_file ${PROJECT_BINARY_DIR}/sanitizer_options.cmake)
if(GS_SANITIZE STREQUAL "address")
  file(WRITE ${gs_file} [=[
set(ENV{ASAN_OPTIONS} "detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1:$ENV{ASAN_OPTIONS}")
set(ENV{UBSAN_OPTIONS} "print_stacktrace=1:halt_on_error=1:$ENV{UBSAN_OPTIONS}")
]=])
elseif(GS_SANITIZE STREQUAL "thread")
  file(WRITE ${gs_file} [=[
set(ENV{TSAN_OPTIONS} "halt_on_error=1:second_deadlock_stack=1:$ENV{TSAN_OPTIONS}")
]=])
endif()
if(NOT GS_SANITIZE STREQUAL "")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${gs_file})
endif()

# Code that ends up inside the plug-in module: no exceptions, no RTTI, no
# C++ runtime, nothing visible unless it is exported on purpose.
function(gs_module_code target)
  target_compile_options(${target} PRIVATE -fno-exceptions -fno-rtti -fno-threadsafe-statics
                                           -fvisibility=hidden -fvisibility-inlines-hidden)
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
endfunction()

# gs_macos_module(target BUNDLE_DIR EXPORTS_FILE [FRAMEWORKS name...]): a
# module target as the executable of a macOS bundle, Contents/MacOS/<output
# name> without suffix, exporting only the symbols EXPORTS_FILE lists (one a
# line, with the leading underscore) and linking the system frameworks
# FRAMEWORKS besides libSystem.  Works with Apple's toolchain and with the
# Zig cross toolchain (cmake/toolchain-zig-macos.cmake), whose linker takes
# the option directly and links each framework's text stub of
# cmake/macos-stubs instead (the frameworks' install names and the functions
# of theirs the modules call, at the macOS 11 floor).
set(GS_MACOS_STUBS ${CMAKE_CURRENT_LIST_DIR}/macos-stubs)
function(gs_macos_module target bundle_dir exports)
  cmake_parse_arguments(M "" "" "FRAMEWORKS" ${ARGN})
  set_target_properties(${target} PROPERTIES PREFIX "" SUFFIX "" LIBRARY_OUTPUT_DIRECTORY ${bundle_dir}/Contents/MacOS
                        LINK_DEPENDS ${exports})
  target_link_options(${target} PRIVATE "LINKER:-exported_symbols_list,${exports}")
  foreach(framework ${M_FRAMEWORKS})
    if(GS_LD64)
      set(stub ${GS_MACOS_STUBS}/${framework}.tbd)
      if(NOT EXISTS ${stub})
        message(FATAL_ERROR "no text stub ${stub} for the framework ${framework}")
      endif()
      target_link_libraries(${target} PRIVATE ${stub})
      set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${stub})
    else()
      target_link_libraries(${target} PRIVATE "-framework ${framework}")
    endif()
  endforeach()
endfunction()

# gs_windows_module(target DEF_FILE SUFFIX OUTPUT_DIR): a module target as
# a Windows DLL named with SUFFIX in OUTPUT_DIR, its exports and their
# directory's name given by the .def file DEF_FILE; the C and C++ runtimes
# are linked in so that only the system's DLLs are imported.
function(gs_windows_module target def suffix output_dir)
  target_sources(${target} PRIVATE ${def})
  set_target_properties(${target} PROPERTIES SUFFIX ${suffix} LIBRARY_OUTPUT_DIRECTORY ${output_dir})
  target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++)
endfunction()

# gs_elf_module(target MAP_FILE [LOADER] [FILES]): a module target for
# Linux, exporting only what the version script MAP_FILE lists and needing
# only the libraries it calls, of glibc 2.17 or later
# (src/abi/glibc_floor.h): exp and log, with LOADER dladdr (from libdl.so.2
# before glibc 2.34), and with FILES fstat (a function only since 2.33),
# bound to their first versions.  Sanitizer runtimes come as shared libraries and
# resolve symbols at load time; only the plain build links the C++ runtime
# in and promises libc, libm and libdl alone.
function(gs_elf_module target map)
  cmake_parse_arguments(M "LOADER;FILES" "" "" ${ARGN})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${map})
  target_link_options(${target} PRIVATE -Wl,--version-script=${map} -Wl,--as-needed)
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src/abi/glibc_floor_math.cpp)
  target_link_options(${target} PRIVATE -Wl,--wrap=exp -Wl,--wrap=log)
  if(M_LOADER)
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src/abi/glibc_floor_loader.cpp)
    target_link_options(${target} PRIVATE -Wl,--wrap=dladdr)
    target_link_libraries(${target} PRIVATE -Wl,--push-state,--no-as-needed -l:libdl.so.2 -Wl,--pop-state)
  endif()
  # ThreadSanitizer's runtime has no working __fxstat for the new glibc;
  # the sanitizer builds promise no floor anyway.
  if(M_FILES AND GS_SANITIZE STREQUAL "")
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src/abi/glibc_floor_files.cpp)
    target_link_options(${target} PRIVATE -Wl,--wrap=fstat)
  endif()
  if(GS_SANITIZE STREQUAL "")
    target_link_options(${target} PRIVATE -static-libgcc -static-libstdc++ -Wl,--no-undefined)
  endif()
endfunction()

# gs_plugin_install_dir(VAR FOLDER LINUX_DIR): unless VAR is set already,
# the per-user folder where hosts look for one format's plug-ins: FOLDER
# under the common program files on Windows and under the user's
# Plug-Ins on a Mac, LINUX_DIR elsewhere.  A cross build for Windows or
# macOS has no such folder to go to: FOLDER under the install prefix.
function(gs_plugin_install_dir var folder linux_dir)
  if(DEFINED ${var})
    return()
  endif()
  if(WIN32 AND NOT "$ENV{COMMONPROGRAMFILES}" STREQUAL "")
    file(TO_CMAKE_PATH "$ENV{COMMONPROGRAMFILES}/${folder}" dir)
  elseif(WIN32 OR (APPLE AND CMAKE_CROSSCOMPILING))
    set(dir "${CMAKE_INSTALL_PREFIX}/${folder}")
  elseif(APPLE)
    set(dir "$ENV{HOME}/Library/Audio/Plug-Ins/${folder}")
  else()
    set(dir "${linux_dir}")
  endif()
  set(${var} "${dir}" PARENT_SCOPE)
endfunction()

set(GS_BUNDLE_NAME gs_example_fx_cab.vst3)
set(GS_BUNDLE_DIR ${PROJECT_BINARY_DIR}/${GS_BUNDLE_NAME})
# The CLAP module: a file on Linux and Windows, a bundle folder on macOS.
set(GS_CLAP_MODULE ${PROJECT_BINARY_DIR}/gs_example_fx_cab.clap)
# The Audio Unit: a bundle folder on macOS only.
set(GS_COMPONENT_DIR ${PROJECT_BINARY_DIR}/gs_example_fx_cab.component)

# gs_add_gtest(name SOURCES ... [LIBS ...] [BLACKBOX] [CLAP] [TIMEOUT SECONDS])
# A GoogleTest program registered with CTest.  BLACKBOX tests load the built
# bundle; they find it through GS_BUNDLE_DIR in their environment.  CLAP
# tests load the built CLAP module, through GS_CLAP_MODULE.
function(gs_add_gtest name)
  cmake_parse_arguments(T "BLACKBOX;CLAP" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  # Every test here ends within seconds, under the sanitizers, wine and qemu
  # too: a hung one costs a minute, not the run.  The few that take longer
  # say so with TIMEOUT.
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 60)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main)
  # Windows programs carry their runtimes, so that wine needs no mingw DLLs.
  if(CMAKE_CROSSCOMPILING AND WIN32)
    target_link_options(${name} PRIVATE -static)
  endif()
  set(env "")
  if(T_BLACKBOX)
    add_dependencies(${name} gs_example_fx_cab)
    list(APPEND env ENVIRONMENT "GS_BUNDLE_DIR=${GS_BUNDLE_DIR}")
  endif()
  # A property of its own: a list in ENVIRONMENT does not survive discovery.
  if(T_CLAP)
    add_dependencies(${name} gs_example_fx_cab_clap)
    list(APPEND env ENVIRONMENT_MODIFICATION "GS_CLAP_MODULE=set:${GS_CLAP_MODULE}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 PROPERTIES ${env} TIMEOUT ${T_TIMEOUT})
endfunction()

# gs_add_script_test(NAME name COMMAND command...): a test that runs a
# script (or a program of ours), registered with CTest.  A script that
# cannot run here (a tool or the disk it needs is missing) says why in one
# line and exits 77, and CTest counts it skipped, as it counts GTEST_SKIP
# in the gs_add_gtest programs.
function(gs_add_script_test)
  cmake_parse_arguments(T "" "NAME" "" ${ARGN})
  add_test(NAME ${T_NAME} ${T_UNPARSED_ARGUMENTS})
  set_tests_properties(${T_NAME} PROPERTIES SKIP_RETURN_CODE 77)
endfunction()
