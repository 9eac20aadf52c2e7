// The main routine: the resident check, the choice of operation, the
// installation of its tasks.
#pragma once

#include <stdint.h>

namespace kernel {

constexpr char already_present_text[] = "Vellimar is already present.";

// 0: an operation is set up and the program stays resident; 1: a copy is
// resident already (or nothing could be started).
uint8_t run_main_routine();

}  // namespace kernel
