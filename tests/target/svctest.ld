/* SVCTEST.EXE: runs the kernel's DOS and BIOS services once. */
STACK_SIZE = 4096;
INCLUDE program.ld
