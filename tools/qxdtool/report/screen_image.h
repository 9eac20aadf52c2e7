// Screens drawn as pictures: a capture as the display showed it, with its
// mask and cursor marked, and the difference between two.
#pragma once

#include "script/captures.h"
#include "tools/qxdtool/report/comparisons.h"
#include "tools/qxdtool/report/console_font.h"
#include "tools/qxdtool/report/rgb_image.h"

namespace qxdtool::report {

// The palette registers a colour adapter starts with.
extern const script::palette_capture default_palette;

// A palette register's six bits (rgbRGB: secondary red, green, blue, then
// primary) as the default colour table shows them.
rgb register_colour(uint8_t value);

// Attribute bit 7 is taken as blink, the adapter's default: the background
// comes from bits 4-6 and the character is drawn in its visible phase.
rgb foreground_colour(uint8_t attribute, const script::palette_capture& palette);
rgb background_colour(uint8_t attribute, const script::palette_capture& palette);

// Blocked-out cells are hatched: every pixel of the cell on a diagonal
// (x + y a multiple of 4, counted from the cell's corner) takes this colour.
constexpr rgb hatch_colour{0x80, 0x80, 0x80};
inline bool is_hatch_pixel(unsigned x, unsigned y) { return (x + y) % 4 == 0; }

// The cursor is an underline of the cell's third- and second-last pixel
// rows in the character's colour, as the adapter draws its default cursor,
// or in white or black where the foreground equals the background.
inline bool is_cursor_row(unsigned y, unsigned font_height) { return y + 3 == font_height || y + 2 == font_height; }
rgb cursor_colour(uint8_t attribute, const script::palette_capture& palette);

rgb_image draw_screen(const screen& shown, const script::palette_capture& palette, const console_font& font);

// The difference picture is the actual screen with every cell that has no
// difference dimmed (each channel divided by 3) and a one-pixel frame round
// each cell that differs: a compared cell whose text differs, or a cell
// beyond the expected screen's columns, in red; one whose attribute alone
// differs in yellow; a blocked-out cell that differs in cyan; the expected
// and the actual cursor cell, when the cursor moved, in magenta.
constexpr rgb text_change_colour{0xFF, 0x00, 0x00};
constexpr rgb attribute_change_colour{0xFF, 0xFF, 0x00};
constexpr rgb blocked_out_change_colour{0x00, 0xFF, 0xFF};
constexpr rgb cursor_change_colour{0xFF, 0x00, 0xFF};
inline rgb dimmed(rgb colour) { return {uint8_t(colour.red / 3), uint8_t(colour.green / 3), uint8_t(colour.blue / 3)}; }

// Cells that changed from run to run (qxdtool stabilize) get a frame of their
// own colour on the expected screen; `cells` holds a flag per cell, row by row.
constexpr rgb unstable_colour{0xFF, 0x80, 0x00};
void mark_unstable_cells(rgb_image& image, const std::vector<bool>& cells, uint16_t columns, const console_font& font);

rgb_image draw_difference(const screen& expected, const screen& actual, const screen_difference& difference,
                          const script::palette_capture& actual_palette, const console_font& font);

}  // namespace qxdtool::report
