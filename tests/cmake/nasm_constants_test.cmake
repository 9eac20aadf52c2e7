# nasm_constants_header: every number form nasm takes comes through as its
# value, and a value it cannot read stops the configuration with its name.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/nasm_constants.cmake)

if(DEFINED ONE_INC)
    # A child run on one include, whose failure the parent looks at.
    nasm_constants_header(${ONE_INC} ${ONE_INC}.h test_inc)
    return()
endif()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

file(WRITE ${WORK_DIR}/good.inc [=[
; a comment line, and defines in each form
%define DECIMAL 50          ; trailing comment
%define HEX_PREFIX 0x3D4
%define HEX_UPPER 0XFF
%define HEX_SUFFIX 0B800h
%define HEX_SUFFIX_UPPER 20H
  %define INDENTED 7
%define ZERO 0
]=])
nasm_constants_header(${WORK_DIR}/good.inc ${WORK_DIR}/good.h test_inc)
file(READ ${WORK_DIR}/good.h header)
foreach(expected
        "constexpr unsigned DECIMAL = 50;"
        "constexpr unsigned HEX_PREFIX = 980;"
        "constexpr unsigned HEX_UPPER = 255;"
        "constexpr unsigned HEX_SUFFIX = 47104;"
        "constexpr unsigned HEX_SUFFIX_UPPER = 32;"
        "constexpr unsigned INDENTED = 7;"
        "constexpr unsigned ZERO = 0;"
        "namespace test_inc {")
    string(FIND "${header}" "${expected}\n" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "good.h lacks \"${expected}\":\n${header}")
    endif()
endforeach()
string(REGEX MATCHALL "constexpr" constants "${header}")
list(LENGTH constants count)
if(NOT count EQUAL 7)
    message(FATAL_ERROR "good.h has ${count} constants, not 7:\n${header}")
endif()

# Forms nasm reads but the reader does not, and lines it cannot read at all.
set(bad_cases
    "%define SUM (FRAME_BYTES + 4)|SUM"
    "%define NAMED FRAME_BYTES|NAMED"
    "%define OCTAL 17q|OCTAL"
    "%define BINARY 0b101|BINARY"
    "%define NOTHING|cannot read"
    "%define SPACED 4 * 2|cannot read")
set(case_number 0)
foreach(bad_case IN LISTS bad_cases)
    math(EXPR case_number "${case_number} + 1")
    string(REPLACE "|" ";" parts "${bad_case}")
    list(GET parts 0 line)
    list(GET parts 1 named)
    set(inc ${WORK_DIR}/bad_${case_number}.inc)
    file(WRITE ${inc} "%define FRAME_BYTES 50\n${line}\n")
    execute_process(COMMAND ${CMAKE_COMMAND} -DONE_INC=${inc} -P ${CMAKE_CURRENT_LIST_FILE}
        RESULT_VARIABLE result ERROR_VARIABLE errors OUTPUT_QUIET)
    if(result EQUAL 0)
        message(FATAL_ERROR "\"${line}\" was read without an error")
    endif()
    string(FIND "${errors}" "${named}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "the error for \"${line}\" does not say \"${named}\":\n${errors}")
    endif()
    if(EXISTS ${inc}.h)
        message(FATAL_ERROR "\"${line}\" still wrote a header")
    endif()
endforeach()
message(STATUS "nasm_constants_header: 7 forms read, ${case_number} bad values refused")
