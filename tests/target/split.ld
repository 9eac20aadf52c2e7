/* SPLITBAD.EXE and SPLITOK.EXE: linked, never run. */
STACK_SIZE = 1024;
INCLUDE program.ld
