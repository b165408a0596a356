# Warnings for the project's own targets, and a one-line test declaration.

function(orvane_set_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 /WX)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  endif()
  # GCC 12 reports impossible overlaps inside std::basic_string's inlined copies at -O3
  # (-Wrestrict false positives, fixed in GCC 13); they would fail release builds under -Werror.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
endfunction()

# orvane_add_test(NAME source... [LIBS lib...] [PROPERTIES name value...]): a GoogleTest program
# registered with CTest; PROPERTIES are set on each of its tests.
function(orvane_add_test name)
  cmake_parse_arguments(ARG "" "" "LIBS;PROPERTIES" ${ARGN})
  add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
  orvane_set_warnings(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} orvane_test_support GTest::gtest_main)
  if(ARG_PROPERTIES)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 PROPERTIES ${ARG_PROPERTIES})
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120)
  endif()
endfunction()
