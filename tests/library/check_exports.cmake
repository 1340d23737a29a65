cmake_minimum_required(VERSION 3.25)
# Fails unless the built library's dynamic symbol table defines exactly the
# five functions (and the version node that tags them).
# cmake -DLIB=<libvintaro.so> -DNM=<nm> -P check_exports.cmake
execute_process(
  COMMAND ${NM} -D --defined-only ${LIB}
  OUTPUT_VARIABLE out
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm -D failed on ${LIB}")
endif()
set(expected GetPressureAndTemperature VintaroClose VintaroGetHandle VintaroGetOffsets
             VintaroSetOffsets)
set(found "")
set(extra "")
string(REPLACE "\n" ";" lines "${out}")
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9a-fA-F]* *([A-Za-z]) ([^ @]+)")
    set(type ${CMAKE_MATCH_1})
    set(name ${CMAKE_MATCH_2})
    if(type STREQUAL "A" AND name MATCHES "^VINTARO_[0-9.]+$")
      continue()  # the version node
    endif()
    if(name IN_LIST expected AND type STREQUAL "T")
      list(APPEND found ${name})
    else()
      list(APPEND extra "${type} ${name}")
    endif()
  endif()
endforeach()
list(SORT found)
if(extra)
  list(JOIN extra "\n  " text)
  message(FATAL_ERROR "exported beyond the five functions:\n  ${text}")
endif()
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "exported functions: ${found}; expected: ${expected}")
endif()
message(STATUS "exports: ${found}")
