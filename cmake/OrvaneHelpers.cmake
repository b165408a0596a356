# Warnings for the project's own targets, and a one-line test declaration.

# Warnings are errors where ORVANE_WARNINGS_AS_ERRORS is on (every preset turns it on); a plain
# configure, as a distribution builds with another compiler, keeps them warnings.
option(ORVANE_WARNINGS_AS_ERRORS "Fail the build of the project's own targets on any warning" OFF)

function(orvane_set_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra)
  endif()
  set_target_properties(${target} PROPERTIES COMPILE_WARNING_AS_ERROR ${ORVANE_WARNINGS_AS_ERRORS})
  # GCC 12 reports impossible overlaps inside std::basic_string's inlined copies at -O3
  # (-Wrestrict false positives, fixed in GCC 13); they would fail release builds as errors.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
endfunction()

# Off on a host that cannot run the programs of this build at all (a 64-bit-only kernel and a
# 32-bit Windows build): the test programs are still built, so that they cannot rot, but CTest
# does not start them to list their tests; the tests that only read files on the host remain.
option(ORVANE_RUN_PROGRAM_TESTS "Register the tests that run this build's programs" ON)

# orvane_discover_tests(TARGET [PROPERTIES ...]): a GoogleTest program's tests, listed by running it.
function(orvane_discover_tests name)
  if(ORVANE_RUN_PROGRAM_TESTS)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 ${ARGN})
  endif()
endfunction()

# orvane_add_test(NAME source... [LIBS lib...] [LABELS label...] [PROPERTIES name value...]): a
# GoogleTest program registered with CTest; PROPERTIES are set on each of its tests. The label
# "threads" marks programs that run threads: the tsan preset builds and runs those (the custom
# target orvane_threads_tests builds them all).
function(orvane_add_test name)
  cmake_parse_arguments(ARG "" "" "LIBS;LABELS;PROPERTIES" ${ARGN})
  add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
  orvane_set_warnings(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} orvane_test_support GTest::gtest_main)
  set(properties ${ARG_PROPERTIES})
  if(ARG_LABELS)
    list(APPEND properties LABELS "${ARG_LABELS}")
  endif()
  if(properties)
    orvane_discover_tests(${name} PROPERTIES ${properties})
  else()
    orvane_discover_tests(${name})
  endif()
  if("threads" IN_LIST ARG_LABELS)
    if(NOT TARGET orvane_threads_tests)
      add_custom_target(orvane_threads_tests)
    endif()
    add_dependencies(orvane_threads_tests ${name})
  endif()
endfunction()

# ccache where installed: its cache lives outside the build tree (ccache's own folder, or
# CCACHE_DIR), so every build folder, every clone and CI on this machine share one cache. Paths
# under the source tree are hashed relative to it and the build folder is left out of the hash, so
# another clone, or another preset with the same flags, reuses the objects.
option(ORVANE_CCACHE "Compile through ccache when it is installed" ON)
if(ORVANE_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  find_program(ORVANE_CCACHE_PROGRAM ccache)
  if(ORVANE_CCACHE_PROGRAM)
    set(CMAKE_CXX_COMPILER_LAUNCHER
        env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1 ${ORVANE_CCACHE_PROGRAM})
  endif()
endif()
