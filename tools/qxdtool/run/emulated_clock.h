// The emulated PC's clock: DOSBox paces its emulation by the host's clock
// and takes its date and time from it when it starts, and has no command that
// sets the time (INT 21h AH=2Dh is ignored), so the clock it reads is moved
// and sped up with libfaketime, preloaded into DOSBox only.
#pragma once

#include <string>

namespace qxdtool::run {

// Whether libfaketime (Debian package libfaketime) is installed: what both
// a moved clock and fast-forwarding need.
bool can_set_clock();

// The LD_PRELOAD variable that loads libfaketime ahead of any earlier preload.
std::string faketime_preload();

// The FAKETIME offset in seconds that moves the host's clock to `moment`
// ("YYYY-MM-DD hh:mm:ss", local time) now; "+0" when `moment` is empty or
// not such a time.
std::string clock_offset(const std::string& moment);

}  // namespace qxdtool::run
