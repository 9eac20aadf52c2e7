/* HOOKTSR.EXE: a few bytes of stack are all it needs. */
STACK_SIZE = 1024;
INCLUDE program.ld
