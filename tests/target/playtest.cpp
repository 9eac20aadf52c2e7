// PLAYTEST.EXE: VELLIMAR's playback with the choices the menus would make.
//   PLAYTEST MODE NAME
// MODE is P (playback), R (Run Until Error) or S (Single Step), optionally
// followed by a speed digit 0-5 (0 Maximum ... 3 Same ... 5 Slow). NAME is
// taken as VELLIMAR takes its one word. Until the menus exist, this is how
// tests reach the debug modes and the other speeds in DOS.
#include "platform/dos/entry.h"
#include "vellimar/engine/settings.h"
#include "vellimar/kernel/residency.h"
#include "vellimar/kernel/resident_header.h"
#include "vellimar/main/command_line.h"
#include "vellimar/main/main_routine.h"
#include "vellimar/main/startup.h"

namespace {

char words[128];

// With the start-up entry: runs once, and calls into the start-up library
// that going resident drops.
[[gnu::section(".text.entry")]] uint8_t playtest_main() {
    if (kernel::find_resident_copy(kernel::program_id) != 0) {
        startup::show_message(startup::already_present_text);
        return 1;
    }
    const char* tail = startup::command_tail();
    uint16_t n = 0;
    for (; tail[n] && n + 1u < sizeof words; ++n) words[n] = tail[n];
    words[n] = 0;
    char* mode = words;
    while (*mode == ' ') ++mode;
    char* name = mode;
    while (*name && *name != ' ') ++name;
    if (*name) *name++ = 0;
    while (*name == ' ') ++name;
    for (char* end = name; *end; ++end)
        if (*end == ' ') *end = 0;
    const char kind = char(mode[0] & ~0x20);
    if (*name == 0 || (kind != 'P' && kind != 'R' && kind != 'S')) {
        startup::show_message("usage: PLAYTEST P|R|S[speed] NAME");
        return 1;
    }
    if (!startup::prepare_command_line_playback(name)) return 1;
    if (kind != 'P') {
        // What the Debug menu's start action sets.
        engine::menu_mode = engine::operation_mode::debug;
        engine::debug_flash = true;
        engine::debug_kind = kind == 'S' ? engine::debug_mode::single_step : engine::debug_mode::run_until_error;
    }
    if (mode[1] >= '0' && mode[1] <= '5') engine::playback_speed = engine::speed(mode[1] - '0');
    return startup::install_command_line_playback();
}

}  // namespace

extern "C" [[gnu::section(".text.entry")]] int program_main() { startup::run_startup(playtest_main); }
