// platform/image.h on the simulated PC: a plausible small image, so that the
// kernel's residency arithmetic runs in host tests.
#include "platform/image.h"

namespace platform {

image_layout read_image_layout() { return {0x4E11, 0x5211, 0x5A31, 0x0040, 0x2100, 0x3A08, 0x3F08, 0x3F08}; }

}  // namespace platform
