// Screen and palette captures in the screen file, and their comparison with the live display.
#pragma once

#include <stdint.h>

#include "script/blockout_mask.h"
#include "script/byte_stream.h"
#include "script/records.h"
#include "vellimar/engine/highlight.h"
#include "vellimar/engine/live_screen.h"
#include "vellimar/engine/settings.h"

namespace engine {

// The screen file of the current script.
extern char screen_file_name[companion_name_capacity];
// Where the next capture to compare begins; captures are paired with
// records only by their order.
extern uint32_t capture_position;
// A capture is taken at once (the video BIOS needs no DOS) and written to
// the screen file when DOS may be used, so that the tester can capture
// inside a console read of the program under test. The screen goes into the
// capture's cell buffer, idle while recording; the screen's columns, or 0
// for a width it cannot hold. Reading cells moves the hardware cursor,
// which the caller keeps.
uint8_t take_screen_capture();
void take_palette_capture();
// Append the mask and the taken cells, or the taken palette, to the screen
// file. 0 when all of it was written, 1 otherwise.
uint8_t write_taken_screen_capture(const script::blockout_mask& mask, uint8_t columns);
uint8_t write_taken_palette_capture();

enum class capture_found : uint8_t {
    compared,
    other_geometry,  // read, but recorded at another width: no cell compared
    no_screen_file,  // the screen file cannot be opened
    no_capture,      // the screen file ends before the capture, or it is damaged
};

// What a comparison found and its verdict: failed when a compared cell (or
// palette register) differed, or the comparison could not be made.
struct comparison_result {
    capture_found found;
    bool failed;
};

// A new script compares from the start of its own screen file.
void reset_captures();

// Reads the capture of a screen or palette record from the screen file
// (DOS file work) into memory, so that the comparison itself needs no DOS
// and can run while the program under test is inside a console read. One
// capture of each kind can wait; they must be loaded in script order.
void load_capture(const script::script_record& record);
bool is_capture_loaded(script::record_kind kind);

// Compares the loaded capture (loading it first if need be) with the live
// screen, cells paired in the geometry the record names. In the debug modes
// differing cells flash until Space.
comparison_result compare_screen(const script::script_record& record);
// The result lines and the size and cursor checks of a screen record.
void check_screen_record(const script::script_record& record, comparison_result result, uint16_t cursor_position,
                         int16_t screen_number);

// The size and cursor checks that follow a screen comparison's line.
inline bool screen_size_differs(const script::script_record& record, uint16_t live_columns, uint16_t page_length) {
    return script::columns_of(record) != uint8_t(live_columns) || script::page_length_of(record) != page_length;
}
inline bool cursor_differs(const script::script_record& record, uint16_t live_cursor) {
    return uint16_t(script::cursor_column_of(record) | script::cursor_row_of(record) << 8) != live_cursor;
}

comparison_result compare_palette(const script::script_record& record);
void check_palette_record(comparison_result result, int16_t palette_number);

// Every live cell, row by row, packed into `sink` as the screen file holds
// them; 25 rows of `columns` cells.
bool pack_live_screen(const script::byte_sink& sink, uint16_t columns);

// For the options (playback_options.h): the mask of the capture compared
// last, and the screen capture handed back so that the same record can be
// compared with it again.
const script::blockout_mask& compared_mask();
void hold_screen_capture();

// The cells of a screen capture lie idle from its comparison until the next
// capture is loaded, which needs DOS. While DOS may not be used, what waits
// for it is packed there one after the other: the live screens and palettes
// of the comparisons kept for later, and an actual screen (playback_options.h).
// It is empty again once the kept comparisons are made; its size is the
// capture room's for cells (capture_room.h).
// The free part, for a memory sink; `keep_in_idle_room` keeps what was
// written there and answers where it begins.
script::memory_sink idle_room_left();
uint16_t keep_in_idle_room(const script::memory_sink& written);
const uint8_t* idle_room_at(uint16_t offset);

// A screen or palette record that falls due while DOS may not be used (the
// program under test inside a console read) and whose capture is not in
// memory: the live screen or palette is kept as it is now (the BIOS needs
// no DOS) and compared once DOS may be used, with the record's own cursor
// and geometry. Later comparisons wait behind it so that the log keeps the
// script's order. False when the queue is full; a screen that does not fit
// the idle room is queued without it and reported Failed. Captures are
// loaded in script order, so none is in memory while a comparison waits:
// the room is idle.
constexpr uint16_t deferred_comparisons_max = 16;
// Comparisons kept for later; the debug modes keep no snapshot, since they
// flash the cells on the screen itself.
struct deferred_comparison {
    script::script_record record;
    uint16_t cursor_position;
    uint16_t live_columns;
    uint16_t page_length;
    int16_t number;
    uint16_t snapshot_start;  // in the idle room
    uint16_t snapshot_size;   // 0: no snapshot was kept
};

bool defer_comparison(const script::script_record& record, uint16_t cursor_position, int16_t number);
bool has_deferred_comparisons();
bool can_defer_comparison();
// DOS must be usable: reads the captures, compares and logs, in order;
// `made`, when given, is told of each comparison once it is logged.
void make_deferred_comparisons(void (*made)(const deferred_comparison& entry, comparison_result result) = nullptr);

// The comparison's mask lies idle while recording, lent to the recorder's
// mask editor: the mask it edits, which write_taken_screen_capture then
// writes.
script::blockout_mask& idle_mask_buffer();
// A row of the capture's cells, which also keep the cells shown in the
// highlight as the program wrote them (highlight.h).
uint16_t* capture_cell_row(uint16_t row);

}  // namespace engine
