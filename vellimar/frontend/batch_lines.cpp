// The batch list's lines: one pool of text, each line a start and a length in it.
#include "vellimar/frontend/batch_lines.h"

#include "files/dos_files.h"
#include "script/batch_list.h"
#include "vellimar/engine/settings.h"
#include "vellimar/kernel/dos_services.h"

namespace frontend {

uint16_t batch_line_count = 0;

namespace {

char text_pool[batch_text_capacity];
// Texts are added at the end of what is used; replaced and deleted lines
// leave gaps below it, which packing gives back.
uint16_t pool_used = 0;
uint16_t line_start[batch_line_capacity];
uint16_t line_length[batch_line_capacity];

void clear_lines() {
    for (uint16_t i = 0; i < batch_line_capacity; ++i) line_start[i] = line_length[i] = 0;
    pool_used = 0;
}

uint16_t text_in_lines() {
    uint16_t total = 0;
    for (uint16_t length : line_length) total = uint16_t(total + length);
    return total;
}

// Moves the lines' texts down over the gaps, lowest first, so that none
// is overwritten before it has moved. (Byte loops: the text routines would
// stay resident for what only the menus do.)
void pack_pool() {
    uint16_t packed = 0;
    for (;;) {
        int16_t lowest = -1;
        for (int16_t i = 0; i < int16_t(batch_line_capacity); ++i)
            if (line_length[i] != 0 && line_start[i] >= packed && (lowest < 0 || line_start[i] < line_start[lowest]))
                lowest = i;
        if (lowest < 0) break;
        for (uint16_t i = 0; i < line_length[lowest]; ++i) text_pool[packed + i] = text_pool[line_start[lowest] + i];
        line_start[lowest] = packed;
        packed = uint16_t(packed + line_length[lowest]);
    }
    pool_used = packed;
}

void trim_line(uint16_t line) {
    while (line_length[line] != 0 && text_pool[line_start[line]] == ' ') ++line_start[line], --line_length[line];
    while (line_length[line] != 0 && text_pool[line_start[line] + line_length[line] - 1] == ' ') --line_length[line];
}

// Reads the open list; false when it holds more than the lines can.
bool read_lines(uint16_t handle) {
    uint16_t line = 0;
    line_start[0] = 0;
    char c;
    while (files::read_file(handle, &c, 1) == 1 && files::dos_error == 0) {
        const script::batch_byte kind = script::classify_batch_byte(uint8_t(c));
        if (kind == script::batch_byte::list_end) break;
        if (kind == script::batch_byte::ignored) continue;
        if (kind != script::batch_byte::text) {
            // Empty lines past the last one name nothing and may go.
            if (line == batch_line_capacity) continue;
            trim_line(line);
            if (++line < batch_line_capacity) line_start[line] = pool_used;
            continue;
        }
        if (line == batch_line_capacity || pool_used == batch_text_capacity) return false;
        text_pool[pool_used++] = c;
        ++line_length[line];
    }
    if (line < batch_line_capacity) {
        trim_line(line);
        if (line_length[line] != 0) ++line;
    }
    batch_line_count = line;
    return true;
}

}  // namespace

batch_load load_batch_list() {
    clear_lines();
    batch_line_count = 0;
    bool fits = true;
    files::find_result found;
    files::find_first(engine::file_name, 0, &found);
    if (files::dos_error == 0) {
        const uint16_t handle = files::open_file_for_reading(engine::file_name);
        if (files::dos_error == 0) {
            fits = read_lines(handle);
            files::close_file(handle);
        }
    }
    if (!fits) {
        clear_lines();
        batch_line_count = 1;
        return batch_load::too_long;
    }
    if (batch_line_count < batch_line_capacity) ++batch_line_count;
    return batch_load::loaded;
}

bool save_batch_list() {
    // Creating truncates an existing list; a list that cannot be created is
    // left as it was.
    const uint16_t handle = files::create_file(engine::file_name, 0);
    if (files::dos_error != 0) return false;
    for (uint16_t i = 0; i < batch_line_capacity; ++i) {
        if (line_length[i] == 0) continue;
        files::write_file(handle, text_pool + line_start[i], line_length[i]);
        files::write_file(handle, "\r\n", 2);
    }
    files::close_file(handle);
    return true;
}

const char* batch_line_text(uint16_t line) { return text_pool + line_start[line]; }
uint16_t batch_line_length(uint16_t line) { return line_length[line]; }

bool set_batch_line(uint16_t line, const char* text, uint16_t length) {
    if (uint32_t(text_in_lines()) - line_length[line] + length > batch_text_capacity) return false;
    line_length[line] = 0;
    if (pool_used + length > batch_text_capacity) pack_pool();
    line_start[line] = pool_used;
    for (uint16_t i = 0; i < length; ++i) text_pool[pool_used + i] = text[i];
    line_length[line] = length;
    pool_used = uint16_t(pool_used + length);
    return true;
}

bool insert_batch_line(uint16_t at) {
    if (line_length[batch_line_capacity - 1] != 0) return false;
    for (uint16_t i = batch_line_capacity - 1; i > at; --i) {
        line_start[i] = line_start[i - 1];
        line_length[i] = line_length[i - 1];
    }
    line_length[at] = 0;
    return true;
}

void delete_batch_line(uint16_t at) {
    for (uint16_t i = at; i + 1 < batch_line_capacity; ++i) {
        line_start[i] = line_start[i + 1];
        line_length[i] = line_length[i + 1];
    }
    line_length[batch_line_capacity - 1] = 0;
}

}  // namespace frontend
