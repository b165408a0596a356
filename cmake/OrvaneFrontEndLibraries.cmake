# The Debian libraries of the front ends' rooms (platform/ up to cli/), found once for all of them.
# utfcpp excepted: its package cannot be found again below a folder that found it, so each room
# that uses it finds it.
if(WIN32)
  # Header-only libraries from the host's Debian packages; the compiled ones (utf8proc,
  # ISA-L) have no mingw build, and their Windows counterparts are the *_table.cpp files.
  include(OrvaneHostHeaders)
else()
  find_package(CLI11 REQUIRED)
  find_package(nlohmann_json REQUIRED)
  # Debian's libutf8proc-dev, libisal-dev and libseccomp-dev ship pkg-config files, not CMake packages.
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(UTF8PROC REQUIRED IMPORTED_TARGET libutf8proc)
  pkg_check_modules(LIBISAL REQUIRED IMPORTED_TARGET libisal)
  pkg_check_modules(LIBSECCOMP REQUIRED IMPORTED_TARGET libseccomp)
  include(GNUInstallDirs)
endif()
