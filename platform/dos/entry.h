// The entry point that the start-up calls after setting up the segments and
// zeroing the BSS; its result is the exit code.
#pragma once

extern "C" int program_main();
