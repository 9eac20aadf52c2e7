// The date and time the emulated PC starts with. DOSBox takes both from the
// host's clock when it starts and has no command that sets the time (INT 21h
// AH=2Dh is ignored), so the host clock it reads is moved with libfaketime.
#pragma once

#include <string>
#include <vector>

namespace qxdtool::run {

// Whether libfaketime (Debian package faketime) is installed.
bool can_set_clock();

// The variables that start DOSBox's clock at `moment` and let it run on
// from there; the emulation keeps its pace, which the monotonic clock sets.
std::vector<std::string> clock_environment(const std::string& moment);

}  // namespace qxdtool::run
