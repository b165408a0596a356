# Cross-compiling for 32-bit Windows (i686-w64-mingw32); test programs run under 32-bit Wine.
set(CMAKE_SYSTEM_PROCESSOR x86)
set(ORVANE_MINGW_TRIPLE i686-w64-mingw32)
set(ORVANE_WINE_ARCH win32)
include("${CMAKE_CURRENT_LIST_DIR}/mingw-toolchain-common.cmake")
