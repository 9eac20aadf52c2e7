// VELLIMAR.EXE: the kernel's start-up around the main routine.
#include "platform/dos/entry.h"
#include "vellimar/main/main_routine.h"
#include "vellimar/main/startup.h"

// Beside the start-up entry: it runs once and calls into what going
// resident drops.
extern "C" [[gnu::section(".text.entry")]] int program_main() { startup::run_startup(startup::run_main_routine); }
