# Options every target of ours is built with.
#
# The numeric results of the filters and the resampler are exact doubles:
# contracting a*b+c into an FMA, or any fast-math rewriting, changes their
# last bits, so both are off everywhere.
add_compile_options(-ffp-contract=off -fno-fast-math)

# A module must really go when its host unloads it: that is when detach
# stops a running recording. A symbol of GNU "unique" binding pins a shared
# object in memory for the life of the process, and template statics of the
# standard library get that binding unless asked otherwise.
if(NOT WIN32 AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fno-gnu-unique>)
endif()

if(ZEL5_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
elseif(ZEL5_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT ZEL5_SANITIZE STREQUAL "")
  message(FATAL_ERROR "ZEL5_SANITIZE must be empty, address or thread")
endif()

# The fuzz build: everything carries libFuzzer's coverage hooks and the
# address and undefined sanitizers; only the fuzz targets themselves link
# libFuzzer's main (tests/fuzz).
if(ZEL5_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR NOT CMAKE_C_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "ZEL5_FUZZ needs clang (-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)")
  endif()
  if(NOT ZEL5_SANITIZE STREQUAL "")
    message(FATAL_ERROR "ZEL5_FUZZ brings its own sanitizers: leave ZEL5_SANITIZE empty")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# Windows modules and programs carry their C and C++ runtimes inside, so
# they need nothing beyond the system's own DLLs (and Zel5Conf.dll).
if(WIN32)
  add_link_options(-static -static-libgcc -static-libstdc++)
endif()

# Cross-built tests are listed when ctest runs, not by the build: the build
# could not run them (32-bit Windows), or each of its parallel jobs would
# start Wine.
if(CMAKE_CROSSCOMPILING)
  set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
endif()

# Windows programs built here run under Wine, in a prefix of the build's own.
if(WIN32 AND CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
  # Debian's wine64 package keeps the loader out of PATH.
  find_program(ZEL5_WINE64 wine64 PATHS /usr/lib/wine)
  if(ZEL5_WINE64)
    # ZEL5_WINE_COMMAND for callers that read a program's output while it
    # runs; ctest's own runs go through wine-run.sh.
    set(ZEL5_WINE_COMMAND env WINEPREFIX=${PROJECT_BINARY_DIR}/wine-prefix WINEDEBUG=-all
                          ${ZEL5_WINE64})
    set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/cmake/wine-run.sh
                                      ${ZEL5_WINE_COMMAND})
  endif()
endif()

# The folder of src/platform that implements the OS services here.
if(WIN32)
  set(ZEL5_PLATFORM_DIR win32)
else()
  set(ZEL5_PLATFORM_DIR posix)
endif()

# Programs and the modules they load side by side, as they are installed.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)

# Warnings as errors on our own code (not on what the system packages bring).
add_library(zel5_warnings INTERFACE)
target_compile_options(zel5_warnings INTERFACE -Wall -Wextra -Werror)

# The public contracts: C-compatible headers other programs build against.
add_library(zel5_headers INTERFACE)
target_include_directories(zel5_headers INTERFACE
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include> $<INSTALL_INTERFACE:include>)
