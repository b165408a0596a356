# Shared part of the mingw-w64 toolchain files: compilers, static runtimes, Wine as the emulator.
# The including file sets ORVANE_MINGW_TRIPLE and ORVANE_WINE_ARCH (win32 or win64) first.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_VERSION 6.1)

# The posix thread model gives std::thread and std::mutex; winpthread is linked in statically.
find_program(ORVANE_MINGW_CXX NAMES ${ORVANE_MINGW_TRIPLE}-g++-posix ${ORVANE_MINGW_TRIPLE}-g++ REQUIRED)
find_program(ORVANE_MINGW_CC NAMES ${ORVANE_MINGW_TRIPLE}-gcc-posix ${ORVANE_MINGW_TRIPLE}-gcc REQUIRED)
set(CMAKE_CXX_COMPILER ${ORVANE_MINGW_CXX})
set(CMAKE_C_COMPILER ${ORVANE_MINGW_CC})
set(CMAKE_RC_COMPILER ${ORVANE_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ORVANE_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every program carries its C and C++ runtimes, so it runs on a bare Windows without DLLs of ours.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Test programs run as Windows programs; the wrapper keeps one Wine prefix per build folder.
get_filename_component(_orvane_source_dir "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR
    "${_orvane_source_dir}/tools/wine-run.sh;${ORVANE_WINE_ARCH};${CMAKE_BINARY_DIR}/wine-prefix")

# GCC 12 reports impossible overlaps inside std::basic_string's inlined copies (-Wrestrict, GCC
# bug 105329) when optimising; they are not faults of our code.
set(CMAKE_CXX_FLAGS_INIT "-Wno-restrict")
