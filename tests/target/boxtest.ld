/* BOXTEST.EXE: a small test program; the stack is all it needs to say. */
STACK_SIZE = 4096;
INCLUDE program.ld
