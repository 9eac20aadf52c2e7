/* EDSTUB.EXE: a few lines of its own and the stack. */
STACK_SIZE = 4096;
INCLUDE program.ld
