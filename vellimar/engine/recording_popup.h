// The special-action popup of a recording, its capture menu and the Time
// Delay entry, drawn over the program under test.
#pragma once

#include <stdint.h>

namespace engine {

// Opened by the hot key while recording (through recording_popup, since it
// stays resident only with the optional part, platform/image.h). Its keys
// come from the BIOS below the key hook, so none is recorded or reaches
// the program.
void special_action_popup();

}  // namespace engine
