// VELLIMAR.EXE: the kernel's start-up around the main routine.
#include "platform/dos/entry.h"
#include "vellimar/kernel/main_routine.h"
#include "vellimar/kernel/startup.h"

extern "C" int program_main() { kernel::run_startup(kernel::run_main_routine); }
