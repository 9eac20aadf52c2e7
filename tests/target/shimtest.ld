/* SHIMTEST.EXE: a small test program; interrupts run on the interrupt stack. */
STACK_SIZE = 2048;
INCLUDE program.ld
