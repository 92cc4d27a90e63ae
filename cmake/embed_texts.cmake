# Turns a folder of text files into C++ constants, so readers edit plain text instead of escaped strings.
#
#   cmake -DTEXT_DIR=<dir> -DNAMESPACE=<ns> [-DHEADER=<out.h>] [-DWRAPPED=<out.cpp> -DPRELUDE=<header>] -P embed_texts.cmake
#
# With HEADER, every <name>.txt in TEXT_DIR becomes `inline constexpr const char <name>[]` in namespace
# NAMESPACE (its last newline dropped). With WRAPPED, each text is written as the body of a function
# `void <name>()` after #include PRELUDE instead, so a compiler checks the text as code.
cmake_minimum_required(VERSION 3.25)

file(GLOB texts "${TEXT_DIR}/*.txt")
list(SORT texts)
set(header "// Generated from ${TEXT_DIR} by embed_texts.cmake; edit the text files instead.\n#pragma once\n\nnamespace ${NAMESPACE} {\n")
if(WRAPPED)
  set(wrapped "// Generated from ${TEXT_DIR} by embed_texts.cmake: each text compiled as a function body.\n#include \"${PRELUDE}\"\n\nnamespace ${NAMESPACE}_compiled {\n")
endif()
set(delimiter "IAMDOC")
foreach(path IN LISTS texts)
  get_filename_component(name "${path}" NAME_WE)
  if(NOT name MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
    message(FATAL_ERROR "${path}: the file name must be a C++ identifier")
  endif()
  file(READ "${path}" content)
  string(REGEX REPLACE "\n$" "" content "${content}")
  string(FIND "${content}" ")${delimiter}\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${path} contains the raw-string delimiter )${delimiter}\"")
  endif()
  string(APPEND header "inline constexpr const char ${name}[] = R\"${delimiter}(${content})${delimiter}\";\n")
  if(WRAPPED)
    string(APPEND wrapped "void ${name}()\n{\n#line 1 \"${path}\"\n${content}\n}\n")
  endif()
endforeach()
string(APPEND header "} // namespace ${NAMESPACE}\n")

# Written only when changed, so an untouched text does not rebuild its users.
function(write_if_changed file content)
  if(EXISTS "${file}")
    file(READ "${file}" old)
    if(old STREQUAL content)
      return()
    endif()
  endif()
  file(WRITE "${file}" "${content}")
endfunction()
if(HEADER)
  write_if_changed("${HEADER}" "${header}")
endif()
if(WRAPPED)
  string(APPEND wrapped "} // namespace ${NAMESPACE}_compiled\n")
  write_if_changed("${WRAPPED}" "${wrapped}")
endif()
