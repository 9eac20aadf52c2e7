// The tails that number the captures of an actual-screens file.
#include "script/actual_screens.h"

#include "platform/image.h"

namespace script {

// write_palette_capture copies palette_block_end_size bytes through a bare pointer, and the
// palette tail passed to it is a script_record, so unequal sizes would cut the tail short or read
// past it.
static_assert(palette_block_end_size == record_size);

// Only playback with the option writes them: in the optional part's last there.
OPTIONS_CODE script_record make_actual_screen_tail(uint8_t columns, uint16_t page_length, uint8_t cursor_column,
                                                   uint8_t cursor_row, uint16_t number) {
    return make_screen_record(columns, page_length, cursor_column, cursor_row, number);
}

// Overwrites only mask bytes 1016 to 1023. The rows end by byte 800 even at 255 columns (25 x 32),
// so no cell's compare bit changes.
void set_actual_screen_tail(blockout_mask& mask, const script_record& tail) {
    for (uint16_t i = 0; i < record_size; ++i) mask.bytes[actual_screen_tail_offset + i] = tail.bytes[i];
}

script_record actual_screen_tail(const blockout_mask& mask) {
    script_record tail;
    for (uint16_t i = 0; i < record_size; ++i) tail.bytes[i] = mask.bytes[actual_screen_tail_offset + i];
    return tail;
}

OPTIONS_CODE bool write_actual_palette_capture(const byte_sink& sink, const palette_capture& palette, uint16_t number) {
    const script_record tail = make_palette_record(number);
    return write_palette_capture(sink, palette, tail.bytes);
}

script_record actual_palette_tail(const uint8_t (&block)[palette_capture_size]) {
    script_record tail;
    // The tail sits at the block's end, clear of the 17 registers at its start.
    for (uint16_t i = 0; i < record_size; ++i) tail.bytes[i] = block[actual_palette_tail_offset + i];
    return tail;
}

}  // namespace script
