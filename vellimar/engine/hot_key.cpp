// The hot key's work: DOS for the popup's files, this program's PSP around it, and the removal once it is armed.
#include "vellimar/engine/hot_key.h"

#include "vellimar/engine/player.h"
#include "vellimar/engine/settings.h"
#include "vellimar/kernel/dos_services.h"
#include "vellimar/kernel/residency.h"
#include "vellimar/kernel/tasks.h"
#include "vellimar/screen/screen.h"
#include "vellimar/screen/sound.h"

namespace engine {

void (*recording_popup)() = nullptr;

namespace {

constexpr uint16_t dos_wait_ticks = 20;

}  // namespace

uint16_t hot_key_body(uint16_t) {
    // A console read of the program that has taken no key loses nothing to
    // the popup's file work, and on DOSBox a line-reading program is inside
    // one nearly all the time.
    const bool dos_usable = kernel::wait_for_dos(0) == 0 || !kernel::dos_busy_with_a_read_that_took_keys() ||
                            kernel::wait_for_dos(dos_wait_ticks) == 0;
    if (!dos_usable) {
        frontend::error_beep();
    } else {
        // The program under test may have changed mode or page.
        frontend::read_video_state();
        const uint16_t psp = kernel::switch_to_own_psp();
        if (menu_mode == operation_mode::record && recording_popup) recording_popup();
        kernel::set_current_psp(psp);
    }
    if (unload_armed) kernel::request_unload();
    return 0;
}

}  // namespace engine
