// RECTEST.EXE: VELLIMAR's recording, started as the menus' Record BEGIN
// starts it, until the menus exist.
//   RECTEST NAME [description]
// NAME is taken as VELLIMAR takes its one word (".QXD" appended when it has
// no dot). The script is created with the description as its header, the
// screen file and log of that name are deleted, and the copy stays
// resident recording with the hot key Ctrl+Shift+T: the road of VELLIMAR's
// own one-word recording, with a description.
#include "platform/dos/entry.h"
#include "script/records.h"
#include "vellimar/frontend/hot_key_settings.h"
#include "vellimar/kernel/residency.h"
#include "vellimar/kernel/resident_header.h"
#include "vellimar/main/command_line.h"
#include "vellimar/main/main_routine.h"
#include "vellimar/main/startup.h"

namespace {

char words[128];

// With the start-up entry: runs once, and calls into the start-up library
// that going resident drops.
[[gnu::section(".text.entry")]] uint8_t rectest_main() {
    if (kernel::find_resident_copy(kernel::program_id) != 0) {
        startup::show_message(startup::already_present_text);
        return 1;
    }
    const char* tail = startup::command_tail();
    while (*tail == ' ') ++tail;
    uint16_t n = 0;
    for (; tail[n] && tail[n] != ' ' && n + 1u < sizeof words; ++n) words[n] = tail[n];
    words[n] = 0;
    const char* description = tail + n;
    while (*description == ' ') ++description;
    if (n == 0) {
        startup::show_message("usage: RECTEST NAME [description]");
        return 1;
    }
    script::script_header header;
    script::init_header(header, description);
    return startup::record_named_script(words, header.bytes, frontend::default_hot_key);
}

}  // namespace

extern "C" [[gnu::section(".text.entry")]] int program_main() { startup::run_startup(rectest_main); }
