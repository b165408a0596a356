# Cross-compiling for 64-bit Windows (x86_64-w64-mingw32): the same sources and suite under wine64,
# for hosts whose kernel cannot run 32-bit programs (and so cannot run 32-bit Wine).
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(ORVANE_MINGW_TRIPLE x86_64-w64-mingw32)
set(ORVANE_WINE_ARCH win64)
include("${CMAKE_CURRENT_LIST_DIR}/mingw-toolchain-common.cmake")
