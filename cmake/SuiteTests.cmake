# Read by ctest for each test program: lists the program's tests and adds one
# ctest test per test suite, so a suite's tests share one process. Starting a
# test program under the sanitizers (and its leak check at exit) costs more
# than most tests do; suites named in OX_SPLIT keep one process per test, for
# suites of long tests that are meant to run side by side.
#
# Expects OX_EXE (the program), OX_SPLIT (suite names) and OX_TIMEOUT.

cmake_policy(PUSH)
cmake_policy(VERSION 3.22)
function(ox_suite_tests)

get_filename_component(ox_prog "${OX_EXE}" NAME)
if(NOT EXISTS "${OX_EXE}")
  add_test("${ox_prog}_NOT_BUILT" "${ox_prog}_NOT_BUILT")
  return()
endif()

# The listing is kept beside the program until the program is rebuilt.
set(ox_list "${OX_EXE}.suites")
if(NOT EXISTS "${ox_list}" OR "${OX_EXE}" IS_NEWER_THAN "${ox_list}")
  set(ENV{QT_QPA_PLATFORM} offscreen)
  execute_process(COMMAND "${OX_EXE}" --gtest_list_tests
    OUTPUT_VARIABLE ox_out ERROR_VARIABLE ox_err RESULT_VARIABLE ox_rc TIMEOUT 300)
  if(NOT ox_rc EQUAL 0)
    # A program that cannot even list its tests fails as a test of its own.
    add_test("${ox_prog}_LIST_FAILED" "${OX_EXE}" --gtest_list_tests)
    return()
  endif()
  file(WRITE "${ox_list}" "${ox_out}")
endif()
file(STRINGS "${ox_list}" ox_lines)

set(ox_suite "")
set(ox_suites "")
foreach(ox_line IN LISTS ox_lines)
  if(ox_line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(ox_suite "${CMAKE_MATCH_1}")
    list(APPEND ox_suites "${ox_suite}")
    set(ox_tests_${ox_suite} "")
  elseif(ox_line MATCHES "^  ([^ ]+)" AND NOT ox_suite STREQUAL "")
    list(APPEND ox_tests_${ox_suite} "${CMAKE_MATCH_1}")
  endif()
endforeach()

foreach(ox_suite IN LISTS ox_suites)
  # A parameterised suite is listed as Prefix/Suite; the split list names Suite.
  string(REGEX REPLACE "^.*/" "" ox_bare "${ox_suite}")
  if(ox_bare IN_LIST OX_SPLIT)
    foreach(ox_test IN LISTS ox_tests_${ox_suite})
      set(ox_names "${ox_suite}.${ox_test}")
      add_test("${ox_names}" "${OX_EXE}" "--gtest_filter=${ox_suite}.${ox_test}")
      set_tests_properties("${ox_names}" PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT "${OX_TIMEOUT}")
    endforeach()
  else()
    # Two programs may hold suites of one name: the later one is told apart.
    set(ox_name "${ox_suite}")
    get_property(ox_taken GLOBAL PROPERTY OX_SUITE_NAMES)
    if(ox_name IN_LIST ox_taken)
      set(ox_name "${ox_suite} (${ox_prog})")
    endif()
    set_property(GLOBAL APPEND PROPERTY OX_SUITE_NAMES "${ox_name}")
    add_test("${ox_name}" "${OX_EXE}" "--gtest_filter=${ox_suite}.*")
    set_tests_properties("${ox_name}" PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT "${OX_TIMEOUT}")
  endif()
endforeach()
endfunction()
cmake_policy(POP)
ox_suite_tests()
