// Screen cells written straight into video memory, the BIOS cursor and keyboard, and the save areas.
#include "qxdedit/screen_io.h"

#include "platform/bios_data_area.h"
#include "platform/pc.h"

namespace qxdedit {

// Draws text by storing cell words directly in video memory at display.segment, while the cursor,
// mode changes and keys go through BIOS interrupts 10h and 16h. The drawing functions build on
// cell_address, so set_display must have chosen the segment that matches the active mode. Popups
// and boxes work in pairs: a save area copies the cells under a region, the caller draws over
// them, and a restore puts them back. Each area holds one copy, so a second save before the
// restore replaces the first.
display_state display;
keyboard_state keyboard;

namespace {

using platform::biosregs;

// A cell is two bytes and a row is 80 cells, so row 10, column 12 is at (10 * 80 + 12) * 2 = 1624.
// Nothing is clipped here; callers keep row and column on the screen.
platform::far_ptr cell_address(uint8_t row, uint8_t column) {
    return {uint16_t((row * screen_columns + column) * 2), display.segment};
}

biosregs call(uint8_t number, uint16_t ax) {
    biosregs r = platform::service_registers(ax);
    platform::intcall(number, r, r);
    return r;
}

// One region of cells and the room for them; a save area owns its storage.
template <uint8_t Top, uint8_t Left, uint8_t Bottom, uint8_t Right>
struct save_area {
    // Both edges belong to the region, hence the + 1: columns 4 to 67 are 64 cells.
    static constexpr uint16_t width = Right - Left + 1;
    uint16_t cells[(Bottom - Top + 1) * width];

    void save() {
        for (uint8_t row = Top; row <= Bottom; ++row)
            for (uint8_t column = Left; column <= Right; ++column)
                cells[(row - Top) * width + column - Left] = get_cell(row, column);
    }
    // Needs an earlier save; until then the cells are still zero, and zeros would be written over
    // the screen.
    void restore() const {
        for (uint8_t row = Top; row <= Bottom; ++row)
            for (uint8_t column = Left; column <= Right; ++column)
                put_cell(row, column, cells[(row - Top) * width + column - Left]);
    }
    void apply(int save_it) {
        if (save_it)
            save();
        else
            restore();
    }
};

save_area<7, 4, 16, 67> data_window_area;
save_area<19, 4, 19, 29> key_status_area;
save_area<3, 10, 7, 62> popup_area;
// Same rectangle as popup_area but its own storage, so the prompt can be saved and restored while
// a popup's background is still held.
save_area<3, 10, 7, 62> goto_prompt_area;
save_area<9, 10, 11, 69> warning_area;

// One page of the text screen is all the editor draws.
uint16_t video_buffer[screen_cells];

// Bit 7 in both BIOS flag bytes, with different meanings: in shift_flags it is the Insert state,
// in shift_flags_2 it says the Ins key is held down.
constexpr uint8_t insert_bit = 0x80;

void turn_insert_off() {
    platform::poke8(platform::bios_data::shift_flags,
                    uint8_t(platform::peek8(platform::bios_data::shift_flags) & ~insert_bit));
}

}  // namespace

void put_cell(uint8_t row, uint8_t column, uint16_t word) { platform::poke16(cell_address(row, column), word); }

uint16_t get_cell(uint8_t row, uint8_t column) { return platform::peek16(cell_address(row, column)); }

// Stops at the right edge instead of running on into the next row: 5 cells from column 78 write
// only columns 78 and 79.
void fill_cells(uint8_t row, uint8_t column, uint16_t count, uint16_t word) {
    for (uint16_t i = 0; i < count && column + i < screen_columns; ++i) put_cell(row, uint8_t(column + i), word);
}

void set_attributes(uint8_t row, uint8_t column, uint16_t count, uint8_t attribute) {
    // The attribute is the high byte of the little-endian cell word, so it sits one byte after the
    // character, which stays as it is.
    for (uint16_t i = 0; i < count && column + i < screen_columns; ++i)
        platform::poke8(cell_address(row, uint8_t(column + i)).advanced(1), attribute);
}

uint8_t put_text(uint8_t row, uint8_t column, const char* text, uint8_t attribute) {
    for (; *text && column < screen_columns; ++text, ++column) put_cell(row, column, cell(uint8_t(*text), attribute));
    return column;
}

uint8_t put_chars(uint8_t row, uint8_t column, const char* text) {
    for (; *text && column < screen_columns; ++text, ++column)
        platform::poke8(cell_address(row, column), uint8_t(*text));
    return column;
}

void clear(uint16_t count, uint16_t word) {
    // The <= gives the count + 1 cells, so 1999 fills the page; the second test stops larger
    // counts at its end.
    for (uint16_t i = 0; i <= count && i < screen_cells; ++i)
        platform::poke16({uint16_t(i * 2), display.segment}, word);
}

void put_up_window_data(const rectangle& r, uint16_t fill) {
    for (uint8_t row = r.top; row <= r.bottom; ++row) fill_cells(row, r.left, uint16_t(r.right - r.left + 1), fill);
}

// For a box on rows 9-11, columns 10-69, the shade is column 70 on rows 10-11 and columns 11-70 on
// row 12. A box touching the right edge gets no side shade because fill_cells drops column 80.
void put_up_shade_data(const rectangle& r, uint16_t shade) {
    for (uint8_t row = uint8_t(r.top + 1); row <= r.bottom; ++row) fill_cells(row, uint8_t(r.right + 1), 1, shade);
    // fill_cells checks columns but not rows, so a box ending on the last row has to be caught
    // here.
    if (r.bottom + 1 < screen_rows)
        fill_cells(uint8_t(r.bottom + 1), uint8_t(r.left + 1), uint16_t(r.right - r.left + 1), shade);
}

void put_up_box_data(const rectangle& r, uint8_t frame_attribute) {
    // The cells between the corners: columns 10 and 69 leave 58.
    const uint16_t width = uint16_t(r.right - r.left - 1);
    fill_cells(r.top, uint8_t(r.left + 1), width, cell(0xCD, frame_attribute));
    fill_cells(r.bottom, uint8_t(r.left + 1), width, cell(0xCD, frame_attribute));
    for (uint8_t row = uint8_t(r.top + 1); row < r.bottom; ++row) {
        put_cell(row, r.left, cell(0xBA, frame_attribute));
        put_cell(row, r.right, cell(0xBA, frame_attribute));
    }
    put_cell(r.top, r.left, cell(0xC9, frame_attribute));
    put_cell(r.top, r.right, cell(0xBB, frame_attribute));
    put_cell(r.bottom, r.left, cell(0xC8, frame_attribute));
    put_cell(r.bottom, r.right, cell(0xBC, frame_attribute));
}

void cursor_pos(uint8_t row, uint8_t column) {
    biosregs r = platform::service_registers(0x0200);  // INT 10h AH=02h: set cursor, page 0
    r.dh = row;
    r.dl = column;
    platform::intcall(0x10, r, r);
}

void read_cursor_pos(uint8_t& row, uint8_t& column) {
    const biosregs r = call(0x10, 0x0300);  // INT 10h AH=03h: cursor of page 0 in DH, DL
    row = r.dh;
    column = r.dl;
}

uint8_t read_data() { return call(0x10, 0x0800).al; }  // INT 10h AH=08h: character at the cursor, page 0

// Row 25 is one below the last visible row, which hides the cursor; beep recognises this parked
// position by its row.
void cursor_off() { cursor_pos(25, 1); }

void cursor_on() { cursor_pos(0, 0); }

void clear_prompt_message(uint8_t row, uint8_t column, uint16_t count) {
    cursor_pos(row, column);
    // This service leaves the cursor where it is, so after the blanks are written it still stands
    // at the start of the field.
    biosregs r = platform::service_registers(0x0920);  // INT 10h AH=09h: write AL CX times in BL, page 0
    r.bx = 0x007F;
    r.cx = count;
    platform::intcall(0x10, r, r);
}

// 0 also means that none was found, so a prompt's ">" has to stand to the right of column 0.
uint8_t get_greater_than_symbol(uint8_t row, uint8_t column) {
    for (; column < screen_columns; ++column)
        if (uint8_t(get_cell(row, column)) == '>') return column;
    return 0;
}

uint8_t set_query_to_wind_color(uint8_t row, uint8_t column) {
    const uint8_t end = get_greater_than_symbol(row, column);
    if (end == 0) return column;
    // The ">" itself is included: a prompt from column 12 with its ">" at 30 colours 19 cells, and
    // input starts at column 32.
    set_attributes(row, column, uint16_t(end - column + 1), 0x7F);
    return uint8_t(end + 2);
}

void set_display(bool mono) {
    display.in_color = mono ? 0 : 1;
    display.video_mode = mono ? 7 : 3;
    display.highlight = mono ? 0x70 : 0x1E;
    display.segment = mono ? 0xB000 : 0xB800;
    // Setting a mode blanks the screen, so a caller that wants to keep the picture brackets this
    // with video_save_1 and video_save_2.
    call(0x10, display.video_mode);  // INT 10h AH=00h: set the mode in AL
}

uint8_t bios_video_mode() { return call(0x10, 0x0F00).al; }  // INT 10h AH=0Fh: mode in AL

uint16_t read_key() { return call(0x16, 0x0000).ax; }  // INT 16h AH=00h: wait for a key

bool key_waiting() { return !call(0x16, 0x0100).zero(); }  // INT 16h AH=01h: ZF clear when a key waits

void clear_insert_state() {
    turn_insert_off();
    keyboard.insert_pending = true;
}

// Insert is turned off before the BIOS is asked for the flags, so that shift_flags does not report
// a state the editor has already used up. The pending mark goes only when the Ins key is seen to
// be up.
void get_keyboard_status() {
    if (keyboard.insert_pending) {
        turn_insert_off();
        if ((platform::peek8(platform::bios_data::shift_flags_2) & insert_bit) == 0) keyboard.insert_pending = false;
    }
    const uint16_t status = call(0x16, 0x1200).ax;  // INT 16h AH=12h: extended shift status
    keyboard.shift_flags = uint8_t(status);
    keyboard.extended_shift_flags = uint8_t(status >> 8);
}

void beep() {
    // The console's teletype scrolls the screen for any character, a bell
    // too, while the cursor is parked below the last row.
    uint8_t row, column;
    read_cursor_pos(row, column);
    const bool parked = row >= screen_rows;
    if (parked) cursor_pos(0, 0);
    static const char bell = 7;
    biosregs r = platform::service_registers(0x4000);  // INT 21h AH=40h: write to standard output
    r.bx = 1;
    r.cx = 1;
    const platform::far_ptr p = platform::to_far(&bell);
    r.ds = p.seg;
    r.dx = p.off;
    platform::intcall(0x21, r, r);
    if (parked) cursor_pos(row, column);
}

// Both regions are saved or restored together; nonzero saves, 0 restores.
void video_s(int save) {
    data_window_area.apply(save);
    key_status_area.apply(save);
}

void video_sp(int save) { popup_area.apply(save); }

void video_s10(int save) { goto_prompt_area.apply(save); }

// The background is saved before anything is drawn, and there is one copy of it, so a box must be
// closed before another is opened. Text starts at column 12 and is cut only at the screen edge, so
// messages of up to 57 characters stay clear of the frame at column 69.
uint8_t open_box(const char* message) {
    warning_area.save();
    const rectangle box{9, 10, 11, 69};
    const uint8_t attribute = display.in_color ? 0x4F : 0x70;
    put_up_window_data(box, cell(' ', attribute));
    put_up_box_data(box, attribute);
    return put_text(10, 12, message, attribute);
}

void close_box() { warning_area.restore(); }

void warning_box(const char* message) {
    open_box(message);
    beep();
    // The key only dismisses the box; its value is dropped.
    read_key();
    close_box();
}

void video_save_1() {
    for (uint16_t i = 0; i < screen_cells; ++i) video_buffer[i] = platform::peek16({uint16_t(i * 2), display.segment});
}

// Writes to the segment display holds now, which may differ from the one video_save_1 read if
// set_display ran in between.
void video_save_2() {
    for (uint16_t i = 0; i < screen_cells; ++i) platform::poke16({uint16_t(i * 2), display.segment}, video_buffer[i]);
}

}  // namespace qxdedit
