// Splitting the command tail, reading the program's path, and starting playback of the one word named.
#include "vellimar/main/command_line.h"

#include "files/dos_files.h"
#include "platform/pc.h"
#include "script/companion_names.h"
#include "script/records.h"
#include "text/strings.h"
#include "vellimar/engine/debug_windows.h"
#include "vellimar/engine/hot_key_task.h"
#include "vellimar/engine/playback_options.h"
#include "vellimar/engine/player.h"
#include "vellimar/engine/settings.h"
#include "vellimar/frontend/desktop.h"
#include "vellimar/frontend/directory_line.h"
#include "vellimar/frontend/file_dialogs.h"
#include "vellimar/frontend/hot_key_settings.h"
#include "vellimar/kernel/dos_services.h"
#include "vellimar/kernel/keyboard_services.h"
#include "vellimar/kernel/time_services.h"
#include "vellimar/main/main_routine.h"
#include "vellimar/main/startup.h"

namespace startup {

namespace {

constexpr char script_extension[] = ".QXD";
// The one hot key, as loaded from its file; the list ends with 0.
uint16_t playback_hot_keys[] = {frontend::default_hot_key, 0};
char program_path[program_path_capacity];
// The words point into this copy of the tail.
char tail_words[128];
command_args args;

}  // namespace

void build_command_args(command_args& parsed, char* tail) {
    parsed.entries[0] = read_program_path(program_path) ? program_path : nullptr;
    parsed.count = 1;
    for (char* at = tail; *at;) {
        if (*at == ' ') {
            *at++ = 0;
            continue;
        }
        if (parsed.count <= command_words_max) parsed.entries[parsed.count++] = at;
        while (*at && *at != ' ') ++at;
    }
}

bool read_program_path(char (&path)[program_path_capacity]) {
    path[0] = 0;
    if (kernel::dos_major_version() < 3) return false;
    const platform::far_ptr environment{0, platform::environment_segment()};
    // The strings end with an empty one; a count word and the path follow.
    uint16_t at = 0;
    while (at + 1 < environment_scan_limit && (platform::peek8(environment.advanced(at)) != 0 ||
                                               platform::peek8(environment.advanced(uint16_t(at + 1))) != 0))
        ++at;
    if (at + 1 >= environment_scan_limit) return false;
    const uint16_t path_start = uint16_t(at + 4);
    for (uint16_t i = 0; i < program_path_capacity; ++i) {
        const char c = char(platform::peek8(environment.advanced(uint16_t(path_start + i))));
        path[i] = c;
        if (c == 0) return i > 0;
    }
    path[0] = 0;
    return false;
}

command_file name_command_file(const char* word, char* name, uint16_t capacity) {
    const uint16_t length = text::string_length(word);
    if (length + 1 > capacity) return command_file::unusable;
    text::upper_case(text::copy_string(name, word));
    if (text::find_text(4, script_extension, length, name)) return command_file::script;
    if (text::find_text(1, ".", length, name)) return command_file::batch_list;
    if (length + sizeof script_extension > capacity) return command_file::unusable;
    text::append_string(name, script_extension);
    return command_file::script;
}

const char* single_command_word() {
    text::copy_string_padded(tail_words, command_tail(), int16_t(sizeof tail_words - 1));
    tail_words[sizeof tail_words - 1] = 0;
    build_command_args(args, tail_words);
    return args.count == 2 ? args.entries[1] : nullptr;
}

namespace {

// Whether the last part of `path` has nothing before its dot.
bool name_is_empty(const char* path) {
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == ':') name = p + 1;
    return *name == '.' || *name == 0;
}

// Why a named file cannot be played, or null when it can. A script's
// companions need a three-letter extension; a batch list's log replaces
// whatever extension it has.
const char* refusal_of(command_file kind, const char* name) {
    if (kind == command_file::unusable) return "File name too long.";
    switch (script::check_playable_name(name)) {
    case script::name_problem::none: return nullptr;
    case script::name_problem::wild_cards: return "Wild cards are not allowed.";
    case script::name_problem::no_extension:
        if (kind == command_file::script) return "File name needs a three-letter extension.";
        return name_is_empty(name) ? "File name is empty." : nullptr;
    case script::name_problem::device: return "A device cannot be played.";
    }
    return nullptr;
}

}  // namespace

bool prepare_command_line_playback(const char* word) {
    const command_file kind = name_command_file(word, engine::file_name, engine::path_capacity);
    if (const char* refusal = refusal_of(kind, engine::file_name)) {
        show_message(refusal);
        return false;
    }
    frontend::note_current_directory(engine::noted_directory, engine::path_capacity);
    engine::menu_mode = engine::operation_mode::playback;
    engine::batch_mode = kind == command_file::batch_list ? 1 : 0;
    engine::debug_flash = false;
    engine::need_block = true;
    return true;
}

uint8_t install_command_line_playback() {
    // Tones need the calibrated wait; the key check before each record must
    // see enhanced keys too.
    kernel::calibrate_delay();
    kernel::detect_enhanced_keyboard();
    // The options of a headless run; the debug modes keep no log and ignore
    // them.
    if (!engine::debug_flash) engine::use_playback_options();
    engine::start_playback();
    // Plain playback never draws over the program under test, so what the
    // debug modes draw does not stay resident for it; the debug windows are
    // copied in only for a debug mode.
    if (engine::debug_flash) engine::use_debug_display();
    playback_hot_keys[0] = frontend::hot_key;
    install_playback(engine::player_activation, engine::hot_key_body, playback_hot_keys,
                     engine::playback_options ? kernel::resident_part::player_with_options
                     : engine::debug_flash    ? kernel::resident_part::debug_player
                                              : kernel::resident_part::player);
    return 0;
}

uint8_t play_from_menus() {
    const command_file kind = engine::batch_mode ? command_file::batch_list : command_file::script;
    if (const char* refusal = refusal_of(kind, engine::file_name)) {
        show_message(refusal);
        return 1;
    }
    frontend::note_current_directory(engine::noted_directory, engine::path_capacity);
    return install_command_line_playback();
}

uint8_t record_named_script(const char* word, const uint8_t* header, uint16_t hot_key) {
    if (name_command_file(word, engine::file_name, engine::path_capacity) != command_file::script) {
        show_message("A recording needs a script's name.");
        return 1;
    }
    frontend::note_current_directory(engine::noted_directory, engine::path_capacity);
    frontend::delete_companion_files();
    const uint16_t handle = files::create_file(engine::file_name, 0);
    if (files::dos_error != 0) {
        show_message("The script cannot be created.");
        return 1;
    }
    files::write_file(handle, header, script::header_size);
    engine::menu_mode = engine::operation_mode::record;
    engine::batch_mode = 0;
    return start_recording(handle, hot_key);
}

const uint8_t* header_without_description() {
    // Built where the menus build theirs, which going resident drops, so
    // that the recorder's own header code need not stay resident.
    char* header = frontend::test_description;
    header[0] = 0;
    for (uint16_t i = 1; i < script::description_length; ++i) header[i] = ' ';
    header[script::description_length] = 0;
    header[script::revision_offset] = script::supported_revision;
    header[script::revision_offset + 1] = 0;
    return reinterpret_cast<const uint8_t*>(header);
}

uint8_t play_from_command_line(const char* word) {
    // A refused word leaves the screen as it was, with the reason on it.
    if (!prepare_command_line_playback(word)) return 1;
    // The program under test starts on the screen the menus hand over.
    frontend::cover_screen();
    const uint8_t result = install_command_line_playback();
    frontend::hand_over_screen();
    return result;
}

}  // namespace startup
