# add_dos_program(TARGET OUTPUT NAME.EXE LINKER_SCRIPT file
#                 [SOURCES ...] [LIBRARIES ...] [TRANSIENT_LIBRARIES ...]
#                 [WHOLE_MEMORY] [RESIDENT])
# Links a small-model MZ executable into DOS_OUTPUT_DIR. Objects of the
# TRANSIENT_LIBRARIES get the ".transient" section prefix, which the linker
# script places behind the resident marks. WHOLE_MEMORY lets DOS give the
# program all free memory (it resizes its block itself). RESIDENT programs go
# resident with the split of platform/dos/program.ld: the link fails when
# what they keep refers to what they drop (platform/dos/check_resident.py).
enable_language(ASM_NASM)
include(${PROJECT_SOURCE_DIR}/cmake/system_python.cmake)

# The compiler drives the link, so that the resident libraries are optimised
# as one program; its code generation keeps a section per function, which
# --gc-sections and the resident check need. --emit-relocs keeps the
# relocations in the ELF for that check; the image that mkexe writes is the
# same.
set(CMAKE_CXX_LINK_EXECUTABLE
    "g++ <FLAGS> -ffunction-sections -fdata-sections -nostdlib -nostartfiles -static -no-pie -Wl,-m,elf_i386 -Wl,--gc-sections -Wl,--emit-relocs -Wl,--build-id=none <LINK_FLAGS> <OBJECTS> -o <TARGET> -Wl,--start-group <LINK_LIBRARIES> -Wl,--end-group")
set(CMAKE_ASM_NASM_LINK_EXECUTABLE "${CMAKE_CXX_LINK_EXECUTABLE}")
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-ffunction-sections> $<$<COMPILE_LANGUAGE:CXX>:-fdata-sections>)
# The assembler's warnings fail the build, at the link where link-time
# optimisation generates the code: among them a function put in a section
# named for zero-initialised data (a data mark of platform/image.h on it).
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wa,--fatal-warnings>)

function(add_dos_program target)
    cmake_parse_arguments(P "WHOLE_MEMORY;RESIDENT" "OUTPUT;LINKER_SCRIPT" "SOURCES;LIBRARIES;TRANSIENT_LIBRARIES" ${ARGN})
    add_executable(${target} ${P_SOURCES})
    set_target_properties(${target} PROPERTIES SUFFIX .elf LINKER_LANGUAGE CXX
        LINK_DEPENDS "${P_LINKER_SCRIPT};${PROJECT_SOURCE_DIR}/platform/dos/program.ld")
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
    foreach(lib IN LISTS P_TRANSIENT_LIBRARIES)
        # The section prefix must reach the code itself, which link-time
        # optimisation would generate from its own copy at the link.
        set_property(TARGET ${lib} APPEND PROPERTY COMPILE_OPTIONS $<$<COMPILE_LANGUAGE:CXX>:-fno-lto>)
        set(transient ${CMAKE_CURRENT_BINARY_DIR}/${target}_${lib}_transient.a)
        add_custom_command(OUTPUT ${transient}
            COMMAND objcopy --prefix-alloc-sections=.transient $<TARGET_FILE:${lib}> ${transient}
            DEPENDS ${lib}
            COMMENT "Marking ${lib} transient for ${target}")
        add_custom_target(${target}_${lib}_transient DEPENDS ${transient})
        add_dependencies(${target} ${target}_${lib}_transient)
        target_link_libraries(${target} PRIVATE ${transient})
    endforeach()
    target_link_libraries(${target} PRIVATE ${P_LIBRARIES} platform_dos)
    target_link_options(${target} PRIVATE -L ${PROJECT_SOURCE_DIR}/platform/dos -T ${P_LINKER_SCRIPT} -Wl,-Map=${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
    # Before the EXE is written, so that a failed check writes none; a changed
    # check runs again.
    if(P_RESIDENT)
        set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/platform/dos/check_resident.py)
        add_custom_command(TARGET ${target} POST_BUILD
            COMMAND ${SYSTEM_PYTHON3} ${PROJECT_SOURCE_DIR}/platform/dos/check_resident.py $<TARGET_FILE:${target}>
                    ${CMAKE_CURRENT_BINARY_DIR}/${target}.map
            COMMENT "Checking what ${P_OUTPUT} keeps resident")
    endif()
    set(mkexe_flags)
    if(P_WHOLE_MEMORY)
        set(mkexe_flags --whole-memory)
    endif()
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E make_directory ${DOS_OUTPUT_DIR}
        COMMAND ${MKEXE} ${mkexe_flags} $<TARGET_FILE:${target}> ${DOS_OUTPUT_DIR}/${P_OUTPUT}
        COMMENT "Writing ${P_OUTPUT}")
endfunction()
