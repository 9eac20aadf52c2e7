# portable_library(NAME SOURCES...)
# A library of portable code. In the host build it is a static library that
# links the simulated PC; in the DOS build a static library compiled with the
# real-mode flags of the DOS toolchain.
function(portable_library name)
    add_library(${name} STATIC ${ARGN})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    if(NOT VELLIMAR_DOS)
        target_link_libraries(${name} PUBLIC platform_sim)
    endif()
endfunction()
