/* QXDEDIT.EXE: the editor's buffers are static data; the stack holds no large objects. */
STACK_SIZE = 4096;
INCLUDE program.ld
