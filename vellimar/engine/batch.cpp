// Picking the scripts of a batch list, refusing missing ones, and the batch's own log lines.
#include "vellimar/engine/batch.h"

#include "files/dos_files.h"
#include "platform/image.h"
#include "script/batch_list.h"
#include "script/companion_names.h"
#include "text/strings.h"
#include "vellimar/engine/handle_streams.h"
#include "vellimar/engine/playback_log.h"
#include "vellimar/engine/player.h"
#include "vellimar/kernel/dos_services.h"

namespace engine {

char batch_list_name[path_capacity];

namespace {

constexpr uint16_t normal_files = 0;

uint16_t list_handle;
bool list_open = false;
script::batch_reader reader;
char name_buffer[script::batch_name_max + 1];
files::find_result found_file;

PLAYER_CODE void close_list() {
    if (list_open) files::close_file(list_handle);
    list_open = false;
}

}  // namespace

PLAYER_CODE uint8_t next_batch_script() {
    file_name[0] = 0;
    if (!list_open) return 0;
    while (read_batch_name(reader, name_buffer) == script::batch_read::name) {
        if (name_buffer[0] == 0) continue;
        // DOS finds a device or a pattern, but neither names a script: CON
        // would read the tester's keys as one. Both are refused with the
        // refused scripts' line, as a missing file is (a batch that skipped
        // it silently would look like a clean run without it) and an
        // existing file whose name gives no companion names.
        const script::name_problem problem = script::check_playable_name(name_buffer);
        if (problem == script::name_problem::none) files::find_first(name_buffer, normal_files, &found_file);
        if (problem != script::name_problem::none || files::dos_error != 0) {
            log_refusal(name_buffer);
            continue;
        }
        text::copy_string(file_name, name_buffer);
        return 1;
    }
    return 0;
}

PLAYER_CODE bool start_batch() {
    text::copy_string(batch_list_name, file_name);
    list_handle = files::open_file_for_reading(batch_list_name);
    list_open = files::dos_error == 0;
    if (list_open)
        start_batch_list(reader, make_file_source(list_handle));
    else
        // A batch with no list must not look like a clean run.
        log_refusal(batch_list_name);
    return start_next_batch_script();
}

PLAYER_CODE bool start_next_batch_script() {
    while (next_batch_script()) {
        if (start_script()) return true;
        log_refusal(file_name);
    }
    close_list();
    log_joined("\r\nTesting completed: ", batch_list_name, ".\r\n");
    return false;
}

}  // namespace engine
