// BIOS video (INT 10h) for the text modes: mode, cursor, scrolling, cells,
// teletype, palette registers and display identification.
#include "platform/bios_data_area.h"
#include "platform/ports.h"
#include "platform/sim/machine.h"

namespace platform::sim {
namespace {

// Eight 80-column pages of 0x1000 bytes fill this exactly; video_cell wraps larger offsets back
// into it.
constexpr uint16_t video_memory_bytes = 0x8000;
constexpr uint8_t blank_attribute = 0x07;

// Entries 0 to 15 are the ones BL selects in the palette calls; entry 16 is the border, which has
// calls of its own.
constexpr std::array<uint8_t, 17> reset_palette = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38,
                                                   0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x00};

struct text_mode {
    uint8_t mode;
    uint8_t columns;
    uint16_t page_length;
    bool mono;
};

// A page length is the bytes of 25 rows rounded up to a power of two: 80 * 25 * 2 = 4000 becomes
// 0x1000, 40 * 25 * 2 = 2000 becomes 0x0800.
constexpr text_mode text_mode_table[] = {
    {0, 40, 0x0800, false}, {1, 40, 0x0800, false}, {2, 80, 0x1000, false},
    {3, 80, 0x1000, false}, {7, 80, 0x1000, true},
};

const text_mode* find_text_mode(uint8_t mode) {
    for (const auto& m : text_mode_table)
        if (m.mode == mode) return &m;
    return nullptr;
}

}  // namespace

// The palette is loaded here because set_video_mode leaves it alone: a later mode call keeps
// whatever colours the program has set.
void machine::reset_video_data() {
    palette_ = reset_palette;
    set_video_mode(3);
}

void machine::set_video_mode(uint8_t mode) {
    bool keep_memory = (mode & 0x80) != 0;
    const text_mode* m = find_text_mode(mode & 0x7F);
    // Graphics modes are beyond this machine; the call leaves the mode as it is.
    if (!m) return;
    uint16_t segment = m->mono ? mono_video_segment : colour_video_segment;
    if (!keep_memory)
        for (uint16_t i = 0; i < video_memory_bytes; i += 2) {
            write8({i, segment}, ' ');
            write8({uint16_t(i + 1), segment}, blank_attribute);
        }
    set_bda16(bios_data::equipment, uint16_t((bda16(bios_data::equipment) & ~0x30) | (m->mono ? 0x30 : 0x20)));
    set_bda8(bios_data::video_mode, m->mode);
    set_bda16(bios_data::columns, m->columns);
    set_bda16(bios_data::page_length, m->page_length);
    set_bda16(bios_data::page_start, 0);
    for (uint16_t page = 0; page < 8; ++page) set_bda16(bios_data::cursor_position(uint8_t(page)), 0);
    set_bda16(bios_data::cursor_shape, m->mono ? 0x0B0C : 0x0607);
    set_bda8(bios_data::active_page, 0);
    set_bda16(bios_data::crtc_port, m->mono ? ports::mono_crtc_index : ports::colour_crtc_index);
    set_bda8(bios_data::last_row, 24);
    set_bda8(bios_data::character_height, 16);
}

far_ptr machine::video_cell(uint8_t page, uint8_t row, uint8_t column) const {
    uint16_t segment = bda8(bios_data::video_mode) == 7 ? mono_video_segment : colour_video_segment;
    uint32_t offset =
        uint32_t(page & 7) * bda16(bios_data::page_length) + (uint32_t(row) * bda16(bios_data::columns) + column) * 2;
    return {uint16_t(offset % video_memory_bytes), segment};
}

void machine::scroll_window(bool up, uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left, uint8_t bottom,
                            uint8_t right) {
    uint8_t last_row = bda8(bios_data::last_row);
    uint8_t last_column = uint8_t(bda16(bios_data::columns) - 1);
    if (bottom > last_row) bottom = last_row;
    if (right > last_column) right = last_column;
    if (top > bottom || left > right) return;
    uint8_t height = uint8_t(bottom - top + 1);
    // Zero lines, or more than the window holds, blank the whole window.
    if (lines == 0 || lines > height) lines = height;
    uint8_t page = bda8(bios_data::active_page);
    for (uint8_t i = 0; i < height; ++i) {
        uint8_t row = up ? uint8_t(top + i) : uint8_t(bottom - i);
        bool from_window = i + lines < height;
        uint8_t source_row = up ? uint8_t(row + lines) : uint8_t(row - lines);
        for (uint8_t column = left; column <= right; ++column) {
            far_ptr cell = video_cell(page, row, column);
            if (from_window) {
                far_ptr source = video_cell(page, source_row, column);
                write8(cell, read8(source));
                write8(cell.advanced(1), read8(source.advanced(1)));
            } else {
                write8(cell, ' ');
                write8(cell.advanced(1), attribute);
            }
        }
    }
}

void machine::teletype(uint8_t c) {
    uint8_t page = bda8(bios_data::active_page);
    const far_ptr position_word = bios_data::cursor_position(page);
    uint16_t position = bda16(position_word);
    uint8_t column = uint8_t(position), row = uint8_t(position >> 8);
    uint8_t columns = uint8_t(bda16(bios_data::columns));
    switch (c) {
    case 0x07: break;
    case 0x08:
        if (column > 0) --column;
        break;
    case 0x0D: column = 0; break;
    case 0x0A: ++row; break;
    default:
        write8(video_cell(page, row, column), c);
        if (++column >= columns) {
            column = 0;
            ++row;
        }
    }
    if (row > bda8(bios_data::last_row)) {
        row = bda8(bios_data::last_row);
        uint8_t attribute = read8(video_cell(page, row, column).advanced(1));
        scroll_window(true, 1, attribute, 0, 0, row, uint8_t(columns - 1));
    }
    set_bda16(position_word, uint16_t(row << 8 | column));
}

void machine::serve_video(biosregs& r) {
    switch (r.ah) {
    case 0x00: set_video_mode(r.al); break;
    case 0x01: set_bda16(bios_data::cursor_shape, r.cx); break;
    case 0x02: set_bda16(bios_data::cursor_position(r.bh), r.dx); break;
    case 0x03:
        r.dx = bda16(bios_data::cursor_position(r.bh));
        r.cx = bda16(bios_data::cursor_shape);
        break;
    case 0x05:
        // One display page is all the programs here use.
        if (r.al == 0) {
            set_bda8(bios_data::active_page, 0);
            set_bda16(bios_data::page_start, 0);
        }
        break;
    case 0x06:
    case 0x07: scroll_window(r.ah == 0x06, r.al, r.bh, r.ch, r.cl, r.dh, r.dl); break;
    case 0x08: {
        uint16_t position = bda16(bios_data::cursor_position(r.bh));
        far_ptr cell = video_cell(r.bh, uint8_t(position >> 8), uint8_t(position));
        r.al = read8(cell);
        r.ah = read8(cell.advanced(1));
        break;
    }
    case 0x09:
    case 0x0A: {
        uint16_t position = bda16(bios_data::cursor_position(r.bh));
        uint8_t columns = uint8_t(bda16(bios_data::columns));
        uint32_t first = uint32_t(position >> 8) * columns + uint8_t(position);
        uint32_t cells = uint32_t(bda8(bios_data::last_row) + 1) * columns;
        // The count runs on across rows but never past the page's last cell.
        for (uint32_t i = first; i < first + r.cx && i < cells; ++i) {
            far_ptr cell = video_cell(r.bh, uint8_t(i / columns), uint8_t(i % columns));
            write8(cell, r.al);
            if (r.ah == 0x09) write8(cell.advanced(1), r.bl);
        }
        break;
    }
    case 0x0E: teletype(r.al); break;
    case 0x0F:
        r.al = bda8(bios_data::video_mode);
        r.ah = uint8_t(bda16(bios_data::columns));
        r.bh = bda8(bios_data::active_page);
        break;
    case 0x10:
        switch (r.al) {
        case 0x00:
            if (r.bl < 16) palette_[r.bl] = r.bh;
            break;
        case 0x01: palette_[16] = r.bh; break;
        case 0x02:
            for (uint16_t i = 0; i < palette_.size(); ++i) palette_[i] = read8(far_ptr{r.dx, r.es}.advanced(i));
            break;
        case 0x07:
            if (r.bl < 16) r.bh = palette_[r.bl];
            break;
        case 0x08: r.bh = palette_[16]; break;
        case 0x09:
            for (uint16_t i = 0; i < palette_.size(); ++i) write8(far_ptr{r.dx, r.es}.advanced(i), palette_[i]);
            break;
        }
        break;
    case 0x11:
        if (r.al == 0x30) {
            r.cx = bda8(bios_data::character_height);
            r.dl = bda8(bios_data::last_row);
        }
        break;
    case 0x12:
        if (r.bl == 0x10) {
            r.bh = bda8(bios_data::video_mode) == 7 ? 1 : 0;
            r.bl = 3;
            r.cx = 0x0009;
        }
        break;
    case 0x1A:
        if (r.al == 0x00) {
            r.al = 0x1A;
            r.bx = bda8(bios_data::video_mode) == 7 ? 0x0007 : 0x0008;
        }
        break;
    }
}

}  // namespace platform::sim
