// RECTEST.EXE: VELLIMAR's recording, started as the menus' Record BEGIN
// starts it, until the menus exist.
//   RECTEST NAME [description]
// NAME is taken as VELLIMAR takes its one word (".QXD" appended when it has
// no dot). The script is created with the description as its header, the
// screen file and log of that name are deleted, and the copy stays
// resident recording with the hot key Ctrl+Shift+T.
#include "platform/dos/entry.h"
#include "script/companion_names.h"
#include "script/records.h"
#include "vellimar/engine/settings.h"
#include "vellimar/frontend/directory_line.h"
#include "vellimar/frontend/hot_key.h"
#include "vellimar/kernel/dos_services.h"
#include "vellimar/kernel/resident_header.h"
#include "vellimar/kernel/residency.h"
#include "vellimar/main/command_line.h"
#include "vellimar/main/main_routine.h"
#include "vellimar/main/startup.h"

namespace {

char words[128];

[[gnu::section(".text.entry")]] void delete_companion(const char* extension) {
    char name[engine::companion_name_capacity];
    if (script::make_companion_name(name, sizeof name, engine::file_name, engine::noted_directory, extension))
        kernel::delete_file(name);
}

// With the start-up entry: runs once, and calls into the start-up library
// that going resident drops.
[[gnu::section(".text.entry")]] uint8_t rectest_main() {
    if (kernel::find_resident_copy(kernel::program_id) != 0) {
        kernel::show_message(kernel::already_present_text);
        return 1;
    }
    const char* tail = kernel::command_tail();
    while (*tail == ' ') ++tail;
    uint16_t n = 0;
    for (; tail[n] && tail[n] != ' ' && n + 1u < sizeof words; ++n) words[n] = tail[n];
    words[n] = 0;
    const char* description = tail + n;
    while (*description == ' ') ++description;
    if (n == 0 || kernel::name_command_file(words, engine::file_name, engine::path_capacity) !=
                      kernel::command_file::script) {
        kernel::show_message("usage: RECTEST NAME [description]");
        return 1;
    }
    frontend::note_current_directory(engine::noted_directory, engine::path_capacity);
    delete_companion(script::screen_file_extension);
    delete_companion(script::log_file_extension);
    const uint16_t handle = kernel::create_file(engine::file_name, 0);
    if (kernel::dos_error != 0) {
        kernel::show_message("The script cannot be created.");
        return 1;
    }
    script::script_header header;
    script::init_header(header, description);
    kernel::write_file(handle, header.bytes, script::header_size);
    engine::menu_mode = engine::operation_mode::record;
    engine::batch_mode = 0;
    return kernel::start_recording(handle, frontend::default_hot_key);
}

}  // namespace

extern "C" [[gnu::section(".text.entry")]] int program_main() { kernel::run_startup(rectest_main); }
