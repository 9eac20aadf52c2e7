/* SNAPSHOT.EXE: the start-up stack only; the copy runs on the interrupt stack. */
STACK_SIZE = 1024;
INCLUDE program.ld
