# CLI11, nlohmann-json and utfcpp for a cross build: header-only, so the host's Debian packages
# serve the mingw compiler too. Each gets an include folder of its own in the build tree (links
# to its folder in /usr/include), never /usr/include itself, whose other headers are the host's.
# The targets carry the names their CMake packages give them on Linux.
set(_orvane_host_headers "${CMAKE_BINARY_DIR}/host-headers")
file(MAKE_DIRECTORY "${_orvane_host_headers}/cli11" "${_orvane_host_headers}/nlohmann-json")

function(_orvane_host_header_target target folder)
  foreach(path IN LISTS ARGN)
    if(NOT EXISTS "/usr/include/${path}")
      message(FATAL_ERROR "/usr/include/${path} is missing: install the Debian package of ${target}")
    endif()
  endforeach()
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  target_include_directories(${target} SYSTEM INTERFACE "${folder}")
endfunction()

if(NOT TARGET CLI11::CLI11)
  file(CREATE_LINK /usr/include/CLI "${_orvane_host_headers}/cli11/CLI" SYMBOLIC)
  _orvane_host_header_target(CLI11::CLI11 "${_orvane_host_headers}/cli11" CLI/CLI.hpp)
endif()
if(NOT TARGET nlohmann_json::nlohmann_json)
  file(CREATE_LINK /usr/include/nlohmann "${_orvane_host_headers}/nlohmann-json/nlohmann" SYMBOLIC)
  _orvane_host_header_target(nlohmann_json::nlohmann_json "${_orvane_host_headers}/nlohmann-json"
                             nlohmann/json.hpp)
endif()
if(NOT TARGET utf8cpp)
  # utfcpp's own folder holds nothing but its headers.
  _orvane_host_header_target(utf8cpp /usr/include/utf8cpp utf8cpp/utf8.h)
endif()
