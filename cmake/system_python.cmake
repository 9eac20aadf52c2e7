# SYSTEM_PYTHON3: Debian's interpreter, which sees the Debian Python packages
# (pyelftools) even where another python3 comes first on PATH.
find_program(SYSTEM_PYTHON3 NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT SYSTEM_PYTHON3)
    find_program(SYSTEM_PYTHON3 python3 REQUIRED)
endif()
