// The hot-key task's body in every mode: the recording popup while
// recording, the end of a playback whose removal is armed.
#pragma once

#include <stdint.h>

namespace engine {

// The recording popup, in the optional part; filled by begin_recording,
// null while playing.
extern void (*recording_popup)();

// The hot-key task's body. `key` (shift mask high, scan code low) is the
// one hot key there is.
uint16_t hot_key_body(uint16_t key);

}  // namespace engine
