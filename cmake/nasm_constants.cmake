# Layouts shared by asm and C++ are written once, as nasm %define lines; the
# C++ side gets the same numbers as constants and checks its structs against
# them with static_assert.
#
# nasm_constants_header(INC HEADER NAMESPACE) writes HEADER with one
# `constexpr unsigned NAME = VALUE;` per `%define NAME VALUE` of INC. A value
# is decimal, 0x-hex or h-suffixed hex; anything else (an expression, another
# name) stops the configuration, since a constant read wrongly would let a
# static_assert pass on a number nasm never saw.
function(nasm_constants_header inc header namespace)
    file(STRINGS "${inc}" defines REGEX "^[ \t]*%define")
    get_filename_component(inc_name "${inc}" NAME)
    set(text "// Generated from ${inc_name}.\n#pragma once\nnamespace ${namespace} {\n")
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
        string(APPEND text "constexpr unsigned ${name} = ${number};\n")
    endforeach()
    string(APPEND text "}  // namespace ${namespace}\n")
    # Rewritten only when it changes, so that a touched include does not
    # rebuild what depends on the header.
    if(EXISTS "${header}")
        file(READ "${header}" old_text)
    endif()
    if(NOT "${old_text}" STREQUAL "${text}")
        file(WRITE "${header}" "${text}")
    endif()
    if(NOT CMAKE_SCRIPT_MODE_FILE)
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${inc}")
    endif()
endfunction()
