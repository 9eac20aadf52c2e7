/* INTBENCH.EXE: the cost of the hooked interrupts to the program that calls them. */
STACK_SIZE = 4096;
INCLUDE program.ld
