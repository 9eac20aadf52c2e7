# Builds the DOS programs with the real-mode toolchain as a sub-build of the
# host project, so one `cmake --build` makes everything. The programs land in
# ${CMAKE_BINARY_DIR}/dos with upper-case 8.3 names.
include(ExternalProject)

set(DOS_OUTPUT_DIR ${CMAKE_BINARY_DIR}/dos)
ExternalProject_Add(dos_programs
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${CMAKE_BINARY_DIR}/dos-build
    CMAKE_ARGS
        -DVELLIMAR_DOS=ON
        -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/dos_toolchain.cmake
        -DCMAKE_BUILD_TYPE=MinSizeRel
        -DDOS_OUTPUT_DIR=${DOS_OUTPUT_DIR}
        -DMKEXE=$<TARGET_FILE:mkexe>
        -DVELLIMAR_WERROR=${VELLIMAR_WERROR}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    DEPENDS mkexe
    USES_TERMINAL_BUILD ON)
