// The hot key's work: the recording popup, and the removal once it is armed.
#include "vellimar/engine/hot_key_task.h"

#include "vellimar/engine/player.h"
#include "vellimar/engine/settings.h"
#include "vellimar/kernel/residency.h"
#include "vellimar/screen/screen.h"

namespace engine {

void (*recording_popup)() = nullptr;

uint16_t hot_key_body(uint16_t) {
    // The popup needs no DOS: it draws through the video BIOS and what it
    // records waits for DOS like any key record (recorder.h), so it opens at
    // once also inside a console read that has taken keys.
    if (menu_mode == operation_mode::record && recording_popup) {
        // The program under test may have changed mode or page.
        screen::read_video_state();
        recording_popup();
    }
    if (unload_armed) kernel::request_unload();
    return 0;
}

}  // namespace engine
