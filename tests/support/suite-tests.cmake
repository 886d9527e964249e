# Lists a test executable's tests and writes the CTest tests that run them.
# A process start-up is the dearest part of most runs under the sanitizers
# (the engine library's relocations alone take about a second), so the
# executable's tests run in one process, one CTest test named after the
# executable, but for two kinds:
# - a suite named *DeathTest is a CTest test of its own: each of its tests
#   starts a process anyway, and it would hold up the executable's run;
# - each test of a suite named in SPLIT is a CTest test of its own, for
#   suites whose tests each start programs for tens of seconds (or a test
#   that needs a process of its own), so that they spread over CTest's
#   parallel jobs;
# - with BY_SUITE on, each other suite is a CTest test of its own, for an
#   executable whose suites boot the game again and again: run whole it
#   took minutes, longer than the rest of a two-job run.
# A failure is named by its executable, suite or test in CTest's summary and
# by its test in the output CTest shows.
#
# COST tells CTest which to start first on a tree that has no timings of its
# own yet (a fresh clone): about the process starts each makes, a grouped
# test at a twentieth, a death test at one, a test of a SPLIT suite at
# PER_TEST (default 1), a suite of a BY_SUITE executable at one and a half
# per test (most of its tests boot the game).
#
# Run after every link of the executable:
#   cmake -D EXE=<executable> -D OUT=<CTest file> -D TIMEOUT=<seconds>
#         [-D SPLIT=<suite>,<suite>...] [-D PER_TEST=<cost>] [-D BY_SUITE=ON] [-D LISTING=<file>]
#         -P suite-tests.cmake
# LISTING keeps the listing as the executable printed it, the first of the
# two that stable-listing.sh compares.
cmake_minimum_required(VERSION 3.20)
foreach(needed EXE OUT TIMEOUT)
  if(NOT DEFINED ${needed})
    message(FATAL_ERROR "suite-tests.cmake: ${needed} is not set")
  endif()
endforeach()
if(NOT DEFINED SPLIT)
  set(SPLIT "")
endif()
string(REPLACE "," ";" SPLIT "${SPLIT}")
# ALONE: tests of SPLIT suites that run with no other test beside them (a
# real-time measurement that a loaded machine disturbs).
if(NOT DEFINED ALONE)
  set(ALONE "")
endif()
string(REPLACE "," ";" ALONE "${ALONE}")
if(NOT DEFINED BY_SUITE)
  set(BY_SUITE OFF)
endif()
if(NOT DEFINED PER_TEST OR PER_TEST STREQUAL "")
  set(PER_TEST 1)
endif()

execute_process(COMMAND "${EXE}" --gtest_list_tests
                OUTPUT_VARIABLE listing ERROR_VARIABLE error RESULT_VARIABLE status
                TIMEOUT 120)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${EXE}: listing its tests failed (${status}):\n${error}")
endif()

if(DEFINED LISTING AND NOT LISTING STREQUAL "")
  file(WRITE "${LISTING}" "${listing}")
endif()

get_filename_component(name "${EXE}" NAME)
set(content "# The tests of ${name} as CTest runs them (written by suite-tests.cmake).\n")
# Comments (a parameter's value) go first: they may hold anything.
string(REGEX REPLACE "#[^\n]*" "" listing "${listing}")
string(REPLACE ";" "" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")

# add(<CTest name> <filter or ""> <cost>)
set(count 0)
macro(add test filter cost)
  if("${filter}" STREQUAL "")
    string(APPEND content "add_test([=[${test}]=] [=[${EXE}]=])\n")
  else()
    string(APPEND content "add_test([=[${test}]=] [=[${EXE}]=] [=[--gtest_filter=${filter}]=])\n")
  endif()
  string(APPEND content
         "set_tests_properties([=[${test}]=] PROPERTIES TIMEOUT ${TIMEOUT} COST ${cost} LABELS [=[${name}]=])\n")
  if("${test}" IN_LIST ALONE)
    string(APPEND content "set_tests_properties([=[${test}]=] PROPERTIES RUN_SERIAL TRUE)\n")
  endif()
  math(EXPR count "${count} + 1")
endmacro()

set(suite "")
set(apart "")
set(deathSuites "")
set(ownSuites "")
set(grouped 0)
foreach(line IN LISTS lines)
  # A suite line starts at the first column and ends its name with a dot;
  # its tests follow, indented.
  if(line MATCHES "^([^ ]+)\\. *$")
    set(suite "${CMAKE_MATCH_1}")
    set(tests_${suite} 0)
    if(suite IN_LIST SPLIT)
      list(APPEND apart "${suite}.*")
    elseif(suite MATCHES "DeathTest(/|$)")
      list(APPEND deathSuites "${suite}")
      list(APPEND apart "${suite}.*")
    elseif(BY_SUITE)
      list(APPEND ownSuites "${suite}")
    endif()
  elseif(suite AND line MATCHES "^ +([^ ]+) *$")
    math(EXPR tests_${suite} "${tests_${suite}} + 1")
    if(suite IN_LIST SPLIT)
      add("${suite}.${CMAKE_MATCH_1}" "${suite}.${CMAKE_MATCH_1}" ${PER_TEST})
    elseif(NOT suite IN_LIST deathSuites AND NOT suite IN_LIST ownSuites)
      math(EXPR grouped "${grouped} + 1")
    endif()
  endif()
endforeach()

foreach(suite IN LISTS deathSuites)
  math(EXPR cost "${tests_${suite}} + 1")
  add("${suite}.*" "${suite}.*" ${cost})
endforeach()
foreach(suite IN LISTS ownSuites)
  math(EXPR cost "1 + ${tests_${suite}} * 3 / 2")
  add("${suite}.*" "${suite}.*" ${cost})
endforeach()
if(grouped GREATER 0)
  math(EXPR cost "1 + ${grouped} / 20")
  if(apart STREQUAL "")
    add("${name}" "" ${cost})
  else()
    list(JOIN apart ":" apart)
    add("${name}" "*-${apart}" ${cost})
  endif()
endif()
if(count EQUAL 0)
  message(FATAL_ERROR "${EXE}: no tests listed")
endif()
file(WRITE "${OUT}" "${content}")
