/* CMPBENCH.EXE: times screen comparisons against bare BIOS reads. */
STACK_SIZE = 4096;
INCLUDE program.ld
