# Writes a header holding a file's bytes, so that a program carries the
# file in itself and finds it wherever it is run from:
#   cmake -D INPUT=<file> -D OUTPUT=<header> -D NAME=<identifier> -P embed-file.cmake
# The header defines `inline constexpr char NAME[]`, the bytes and a closing
# zero (sizeof NAME - 1 is the file's size). Any byte is kept as it is.
cmake_minimum_required(VERSION 3.20)
foreach(needed INPUT OUTPUT NAME)
  if(NOT DEFINED ${needed})
    message(FATAL_ERROR "embed-file.cmake: ${needed} is not set")
  endif()
endforeach()
file(READ "${INPUT}" hex HEX)
# Sixteen bytes a line.
string(REPEAT "[0-9a-f]" 32 line)
string(REGEX REPLACE "(${line})" "\\1\n    " hex "${hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
get_filename_component(from "${INPUT}" NAME)
string(CONCAT content "// Made by tools/embed-file.cmake from ${from}; do not edit.\n#pragma once\n"
       "inline constexpr char ${NAME}[] = {\n    ${bytes}'\\0'};\n")
# Written only when it changes, so that what includes it is not rebuilt.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
  if(old STREQUAL content)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${content}")
