// SPLITBAD and SPLITOK: never run, only linked, so that the resident check
// can be shown what it must refuse and what it must let through. Both link
// split_transient.cpp as a transient library; their kept halves differ.
#pragma once

namespace split {

// Transient (split_transient.cpp): dropped when going resident.
void transient_called();
void transient_handler();
extern int transient_read;
extern int transient_written;

// Kept: what the start-up's transient part calls.
int kept_work();
// Start-up only: points the kept half at its resident tail, which going
// resident would move, and at what it reaches only through pointers.
void point_at_tail();

}  // namespace split

// Reached from SPLITBAD's assembly, hence unmangled.
extern "C" void transient_jumped();
extern "C" void transient_branched();
