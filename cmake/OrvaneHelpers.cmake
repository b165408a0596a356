# Warnings for the project's own targets, and a one-line test declaration.

function(orvane_set_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 /WX)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  endif()
endfunction()

# orvane_add_test(NAME source... [LIBS lib...]): a GoogleTest program registered with CTest.
function(orvane_add_test name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
  orvane_set_warnings(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} orvane_test_support GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120)
endfunction()
