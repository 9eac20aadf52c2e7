/* VELLIMAR.EXE: the start-up stack; tasks run on the pool in the data. */
STACK_SIZE = 4096;
INCLUDE program.ld
