# Lists a test executable's suites and writes, for CTest, one test per
# suite: the executable run once with --gtest_filter=<Suite>.*, so a suite's
# tests share one process start-up (costly under the sanitizers) while the
# suites still spread over CTest's parallel jobs. A failure is named by its
# suite in CTest's summary and by its test in the output CTest shows.
# With EACH=ON every test is a CTest test of its own instead, for an
# executable whose tests do not yet all pass in one process.
#
# Run after every link of the executable:
#   cmake -D EXE=<executable> -D OUT=<CTest file> -D TIMEOUT=<seconds> [-D EACH=ON] -P suite-tests.cmake
foreach(needed EXE OUT TIMEOUT)
  if(NOT DEFINED ${needed})
    message(FATAL_ERROR "suite-tests.cmake: ${needed} is not set")
  endif()
endforeach()

execute_process(COMMAND "${EXE}" --gtest_list_tests
                OUTPUT_VARIABLE listing ERROR_VARIABLE error RESULT_VARIABLE status
                TIMEOUT 120)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${EXE}: listing its tests failed (${status}):\n${error}")
endif()

get_filename_component(name "${EXE}" NAME)
set(content "# The suites of ${name}, one CTest test each (written by suite-tests.cmake).\n")
# Comments (a parameter's value) go first: they may hold anything.
string(REGEX REPLACE "#[^\n]*" "" listing "${listing}")
string(REPLACE ";" "" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(count 0)
set(suite "")
foreach(line IN LISTS lines)
  # A suite line starts at the first column and ends its name with a dot;
  # its tests follow, indented.
  if(line MATCHES "^([^ ]+)\\. *$")
    set(suite "${CMAKE_MATCH_1}")
    set(test "${suite}.*")
  elseif(EACH AND suite AND line MATCHES "^ +([^ ]+) *$")
    set(test "${suite}.${CMAKE_MATCH_1}")
  else()
    continue()
  endif()
  if(EACH AND test MATCHES "\\*$")
    continue()
  endif()
  string(APPEND content
         "add_test([=[${test}]=] [=[${EXE}]=] [=[--gtest_filter=${test}]=])\n"
         "set_tests_properties([=[${test}]=] PROPERTIES TIMEOUT ${TIMEOUT} LABELS [=[${name}]=])\n")
  math(EXPR count "${count} + 1")
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "${EXE}: no tests listed")
endif()
file(WRITE "${OUT}" "${content}")
