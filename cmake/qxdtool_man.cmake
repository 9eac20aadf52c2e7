# Writes qxdtool's man page: help2man on `qxdtool --help`, with the help of
# `run` and `record` as sections (cmake -P, from install.cmake).
set(include_file ${OUTPUT}.sections)
file(WRITE ${include_file} "")
foreach(command run record)
    execute_process(COMMAND ${QXDTOOL} ${command} --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "qxdtool ${command} --help failed: ${status}")
    endif()
    # roff: a backslash is an escape and a leading dot or quote a request.
    string(REPLACE "\\" "\\e" help "${help}")
    string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
    string(TOUPPER ${command} title)
    file(APPEND ${include_file} "[${title} COMMAND]\n.nf\n${help}.fi\n\n")
endforeach()
execute_process(COMMAND ${HELP2MAN} --no-info --no-discard-stderr --version-string=${VERSION}
        --name "author, check and play regression test scripts of DOS programs"
        --include ${include_file} --output ${OUTPUT} ${QXDTOOL}
    RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "help2man failed: ${status}")
endif()
