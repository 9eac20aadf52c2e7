// platform/image.h on the simulated PC: a plausible small image, so that the
// kernel's residency arithmetic runs in host tests; the recorder narrower
// than the player, as the programs link.
#include "platform/image.h"

namespace platform {

image_layout read_image_layout() {
    return {0x3C11, 0x4B31, 0x4331, 0x5011, 0x5211, 0x5031, 0x2100, 0x3A08, 0x3B18, 0x3D08, 0x3E08, 0x3F08, 0x3F08};
}

// The simulated PC runs host code, where the recorder, the options and the
// debug windows have places of their own.
void load_recorder_code() {}
void load_options_code() {}
void load_debug_windows_code() {}

}  // namespace platform
