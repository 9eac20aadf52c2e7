// The live screens of the comparisons that did not pass, which playback keeps
// on request in a file beside the script ("act"): captures in the screen
// file's format, each carrying its comparison's number and, for a screen,
// the live geometry and cursor, in bytes the format leaves unused. Tools pair
// them with the expected captures by those numbers, without the log.
#pragma once

#include <stdint.h>

#include "script/blockout_mask.h"
#include "script/captures.h"
#include "script/records.h"

namespace script {

constexpr const char* actual_file_extension = "act";

// The tail is an 8-byte record: "S" with the live column count, page
// length and cursor, and the screen's number (from 1) in its delay field;
// "P" with the palette's number there. A screen's tail is the mask's last
// 8 bytes, past the last row even at 255 columns (25 rows of 32 bytes); a
// palette's the last 8 bytes of its block.
constexpr uint16_t actual_screen_tail_offset = mask_size - record_size;
constexpr uint16_t actual_palette_tail_offset = palette_capture_size - record_size;
static_assert(actual_screen_tail_offset >= screen_rows * mask_row_bytes(max_columns));

// `number` counts from 1 within the script, as the log does.
script_record make_actual_screen_tail(uint8_t columns, uint16_t page_length, uint8_t cursor_column, uint8_t cursor_row,
                                      uint16_t number);
inline uint16_t actual_number_of(const script_record& tail) { return uint16_t(delay_of(tail)); }

// The expected capture's mask with the live screen's tail in place.
void set_actual_screen_tail(blockout_mask& mask, const script_record& tail);
script_record actual_screen_tail(const blockout_mask& mask);

// A palette capture whose block ends with the "P" tail of palette `number`.
bool write_actual_palette_capture(const byte_sink& sink, const palette_capture& palette, uint16_t number);
// The tail of a whole palette block as read from an actual-screens file.
script_record actual_palette_tail(const uint8_t (&block)[palette_capture_size]);

}  // namespace script
