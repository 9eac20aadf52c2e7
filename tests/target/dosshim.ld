/* DOSSHIM.EXE: the start-up stack only; calls run on the interrupt stack. */
STACK_SIZE = 1024;
INCLUDE program.ld
