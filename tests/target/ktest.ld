/* KTEST.EXE: the start-up stack; tasks run on the pool. */
STACK_SIZE = 4096;
INCLUDE program.ld
