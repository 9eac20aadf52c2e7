# Layouts shared by asm and C++ are written once, as nasm %define lines; the
# C++ side gets the same numbers as constants and checks its structs against
# them with static_assert.
#
# nasm_constants_read(INC PREFIX) sets PREFIX_NAMES to the names INC defines
# and PREFIX_<NAME> to each value, in decimal. A value is decimal, 0x-hex or
# h-suffixed hex; anything else (an expression, another name) stops the
# configuration, since a constant read wrongly would let a static_assert
# pass on a number nasm never saw.
function(nasm_constants_read inc prefix)
    file(STRINGS "${inc}" defines REGEX "^[ \t]*%define")
    get_filename_component(inc_name "${inc}" NAME)
    set(names "")
    foreach(line IN LISTS defines)
        # The value ends at white space or a comment.
        if(NOT line MATCHES "^[ \t]*%define[ \t]+([A-Za-z_][A-Za-z0-9_]*)[ \t]+([^ \t;]+)[ \t]*(;.*)?$")
            message(FATAL_ERROR "${inc_name}: cannot read \"${line}\": expected %define NAME VALUE")
        endif()
        set(name "${CMAKE_MATCH_1}")
        set(value "${CMAKE_MATCH_2}")
        # One MATCHES per branch: a second one in the same condition would
        # leave CMAKE_MATCH_1 to whichever ran last.
        if(value MATCHES "^[0-9]+$")
            set(number "${value}")
        elseif(value MATCHES "^0[xX]([0-9A-Fa-f]+)$")
            math(EXPR number "0x${CMAKE_MATCH_1}" OUTPUT_FORMAT DECIMAL)
        elseif(value MATCHES "^([0-9][0-9A-Fa-f]*)[hH]$")
            math(EXPR number "0x${CMAKE_MATCH_1}" OUTPUT_FORMAT DECIMAL)
        else()
            message(FATAL_ERROR "${inc_name}: ${name} = \"${value}\" is not a decimal or hex number")
        endif()
        list(APPEND names ${name})
        set(${prefix}_${name} ${number} PARENT_SCOPE)
    endforeach()
    set(${prefix}_NAMES ${names} PARENT_SCOPE)
    if(NOT CMAKE_SCRIPT_MODE_FILE)
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${inc}")
    endif()
endfunction()

# Writes FILE only when TEXT differs from what it holds, so that a touched
# include does not rebuild what depends on an unchanged header.
function(write_generated file text)
    if(EXISTS "${file}")
        file(READ "${file}" old_text)
    endif()
    if(NOT "${old_text}" STREQUAL "${text}")
        file(WRITE "${file}" "${text}")
    endif()
endfunction()

# nasm_constants_header(INC HEADER NAMESPACE) writes HEADER with one
# `constexpr unsigned NAME = VALUE;` per `%define NAME VALUE` of INC.
function(nasm_constants_header inc header namespace)
    nasm_constants_read("${inc}" constant)
    get_filename_component(inc_name "${inc}" NAME)
    set(text "// Generated from ${inc_name}.\n#pragma once\nnamespace ${namespace} {\n")
    foreach(name IN LISTS constant_NAMES)
        string(APPEND text "constexpr unsigned ${name} = ${constant_${name}};\n")
    endforeach()
    string(APPEND text "}  // namespace ${namespace}\n")
    write_generated("${header}" "${text}")
endfunction()
