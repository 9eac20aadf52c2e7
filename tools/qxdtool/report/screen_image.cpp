// Cells drawn glyph by glyph in the console font, coloured through the palette registers.
#include "tools/qxdtool/report/screen_image.h"

namespace qxdtool::report {

// Attribute 6 goes through 0x14, which register_colour turns into AA 55 00, a brown; 0x06 would
// give the dark yellow AA AA 00. The colour lookups below stop at the sixteenth entry, so the last
// one affects no pixel.
const script::palette_capture default_palette = {
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x00}};

rgb register_colour(uint8_t value) {
    // The primary bit adds 0xAA and the secondary bit 0x55, so both together reach 0xFF and the
    // sum cannot overflow the byte. Bits 6 and 7 of the value are ignored.
    auto level = [value](unsigned primary, unsigned secondary) {
        return uint8_t(((value >> primary) & 1) * 0xAA + ((value >> secondary) & 1) * 0x55);
    };
    return {level(2, 5), level(1, 4), level(0, 3)};
}

rgb foreground_colour(uint8_t attribute, const script::palette_capture& palette) {
    return register_colour(palette.registers[attribute & 0x0F]);
}

rgb background_colour(uint8_t attribute, const script::palette_capture& palette) {
    // Masking with 0x07 keeps the blink bit out of the index: 0x9E and 0x1E both take register 1.
    return register_colour(palette.registers[(attribute >> 4) & 0x07]);
}

// The resolved colours are compared, not the attribute's two halves, because the palette may give
// two different registers the same colour and the underline would then vanish.
rgb cursor_colour(uint8_t attribute, const script::palette_capture& palette) {
    const rgb foreground = foreground_colour(attribute, palette), background = background_colour(attribute, palette);
    if (!(foreground == background)) return foreground;
    return background == rgb{0xFF, 0xFF, 0xFF} ? rgb{0, 0, 0} : rgb{0xFF, 0xFF, 0xFF};
}

namespace {

// Each pixel is settled in layers, the later one winning: glyph, hatch, cursor. The cursor
// therefore stays visible on a blocked-out cell. A cursor position outside the screen matches no
// cell and draws nothing.
void draw_cell(rgb_image& image, const screen& shown, uint16_t column, uint16_t row,
               const script::palette_capture& palette, const console_font& font) {
    const uint16_t cell = shown.cell(column, row);
    // The low byte is the character and the high byte the attribute: 0x1E41 is character 0x41 with
    // attribute 0x1E.
    const uint8_t character = uint8_t(cell), attribute = uint8_t(cell >> 8);
    const rgb foreground = foreground_colour(attribute, palette), background = background_colour(attribute, palette);
    const bool blocked_out = !script::is_cell_compared(shown.mask, shown.columns, column, row);
    const bool cursor = column == shown.cursor_column && row == shown.cursor_row;
    for (unsigned y = 0; y < font.height; ++y)
        for (unsigned x = 0; x < font.width; ++x) {
            rgb colour = font.pixel(character, x, y) ? foreground : background;
            if (blocked_out && is_hatch_pixel(x, y)) colour = hatch_colour;
            if (cursor && is_cursor_row(y, font.height)) colour = cursor_colour(attribute, palette);
            image.set(column * font.width + x, row * font.height + y, colour);
        }
}

// The frame overwrites the cell's own outermost pixels, so frames of neighbouring cells never
// cover each other.
void frame_cell(rgb_image& image, uint16_t column, uint16_t row, rgb colour, const console_font& font) {
    const unsigned left = column * font.width, top = row * font.height;
    for (unsigned x = 0; x < font.width; ++x) {
        image.set(left + x, top, colour);
        image.set(left + x, top + font.height - 1, colour);
    }
    for (unsigned y = 0; y < font.height; ++y) {
        image.set(left, top + y, colour);
        image.set(left + font.width - 1, top + y, colour);
    }
}

// Works in place on what is already drawn, so a second call on the same cell would darken it
// again.
void dim_cell(rgb_image& image, uint16_t column, uint16_t row, const console_font& font) {
    for (unsigned y = 0; y < font.height; ++y)
        for (unsigned x = 0; x < font.width; ++x) {
            const unsigned px = column * font.width + x, py = row * font.height + y;
            image.set(px, py, dimmed(image.at(px, py)));
        }
}

}  // namespace

rgb_image draw_screen(const screen& shown, const script::palette_capture& palette, const console_font& font) {
    rgb_image image(shown.columns * font.width, script::screen_rows * font.height);
    for (uint16_t row = 0; row < script::screen_rows; ++row)
        for (uint16_t column = 0; column < shown.columns; ++column) draw_cell(image, shown, column, row, palette, font);
    return image;
}

rgb_image draw_difference(const screen& expected, const screen& actual, const screen_difference& difference,
                          const script::palette_capture& actual_palette, const console_font& font) {
    rgb_image image = draw_screen(actual, actual_palette, font);
    // One frame a cell: the strongest reason wins.
    std::vector<const rgb*> frame(size_t(actual.columns) * script::screen_rows, nullptr);
    // The first mark on a cell stays, so the order of the passes below is the order of priority.
    // Cells outside the actual screen are dropped, as happens when the expected screen is wider.
    // The pointer is kept after the call, so the colour must be a lasting constant, not a
    // temporary.
    auto mark = [&](uint16_t column, uint16_t row, const rgb& colour) {
        if (column < actual.columns && row < script::screen_rows && !frame[size_t(row) * actual.columns + column])
            frame[size_t(row) * actual.columns + column] = &colour;
    };
    for (const auto& change : difference.cells)
        if (change.compared && change.text_differs()) mark(change.column, change.row, text_change_colour);
    for (uint16_t row = 0; row < script::screen_rows; ++row)
        for (uint16_t column = expected.columns; column < actual.columns; ++column)
            mark(column, row, text_change_colour);
    // Cells whose text differs are already taken, which leaves those where the attribute alone
    // changed.
    for (const auto& change : difference.cells)
        if (change.compared) mark(change.column, change.row, attribute_change_colour);
    // The compared cells have their frames by now, so this pass reaches just the blocked-out ones.
    for (const auto& change : difference.cells) mark(change.column, change.row, blocked_out_change_colour);
    // Coming last, the cursor's colour shows only on cells without another difference.
    if (difference.cursor_differs) {
        mark(expected.cursor_column, expected.cursor_row, cursor_change_colour);
        mark(actual.cursor_column, actual.cursor_row, cursor_change_colour);
    }
    for (uint16_t row = 0; row < script::screen_rows; ++row)
        for (uint16_t column = 0; column < actual.columns; ++column) {
            const rgb* colour = frame[size_t(row) * actual.columns + column];
            if (colour)
                frame_cell(image, column, row, *colour, font);
            else
                dim_cell(image, column, row, font);
        }
    return image;
}

void mark_unstable_cells(rgb_image& image, const std::vector<bool>& cells, uint16_t columns, const console_font& font) {
    // The test on columns keeps the division and remainder from dividing by zero. With 80 columns,
    // index 165 is column 5 of row 2.
    for (size_t i = 0; i < cells.size() && columns != 0; ++i)
        if (cells[i]) frame_cell(image, uint16_t(i % columns), uint16_t(i / columns), unstable_colour, font);
}

}  // namespace qxdtool::report
