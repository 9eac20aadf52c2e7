// The room of the capture compared next, its mask then 25 rows of cells, sized by the widest screen the scripts hold.
#pragma once

#include <stdint.h>

#include "script/blockout_mask.h"
#include "script/records.h"
#include "vellimar/engine/highlight.h"
#include "vellimar/engine/live_screen.h"

namespace engine {

// A row's mask bytes for all 25 rows, kept even so that the cells behind
// them start on a word.
constexpr uint16_t capture_mask_bytes(uint16_t columns) {
    return uint16_t((live_rows * script::mask_row_bytes(columns) + 1) & ~1u);
}
constexpr uint16_t capture_cell_bytes(uint16_t columns) { return uint16_t(live_rows * columns * 2); }
// A live screen kept for a later comparison waits packed in the cells'
// room: packets of differing cells fill a 512-byte block with no fewer than
// 250, so the room holds the busiest screen of its width.
constexpr uint16_t packed_cells_per_block = 250;
constexpr uint16_t packed_screen_bytes(uint16_t columns) {
    return uint16_t((live_rows * columns + packed_cells_per_block - 1) / packed_cells_per_block * script::block_size);
}

// Start-up only. The room holds captures of up to `columns` columns (at
// most compared_columns_max) and the whole mask (script::mask_size) when
// `whole_mask` (the recorder edits and writes all of it); a playback's room
// also holds one live screen of that width packed, and `extra_cell_bytes`
// behind it (what waits in the cells while DOS is busy, comparison.h). The
// room lies last in the resident data, so going resident keeps only that
// much of it.
void size_capture_room(uint16_t columns, bool whole_mask, uint16_t extra_cell_bytes);

// The widest capture the room holds; a wider one is never compared.
uint16_t capture_room_columns();
// The mask's bytes of a capture up to capture_room_columns() wide, the
// whole mask when sized so.
script::blockout_mask& capture_mask();
uint16_t capture_mask_room();
// 25 rows of capture_room_columns() cells, then what else the room holds.
uint16_t* capture_cells();
uint16_t capture_cell_room();

// What the scripts to be played hold, for sizing the room before the
// first is opened.
struct screens_found {
    // The widest screen record, at most compared_columns_max: one that
    // names no usable width counts as that widest, since the live width is
    // compared then; 0 without screen records.
    uint16_t widest;
    bool palettes;
};
// Start-up only. A script that cannot be read adds nothing: the player
// reports it when it gets there.
screens_found find_screens_of_script(const char* name);
// Every script that the list names, as the batch player reads the list.
screens_found find_screens_of_batch(const char* list_name);

}  // namespace engine
