// The help texts and where they stand: each line padded to the text's width, drawn from its first row, then its area
// takes its attribute.
#include "qxdedit/help_screens.h"

#include "qxdedit/screen_io.h"

namespace qxdedit {

namespace {

constexpr uint8_t line_width = 40;

struct help_text {
    const char* const* lines;
    uint8_t count;
    uint8_t first_row, column;
    rectangle area;
    uint8_t attribute;
};

const char* const main_page_1[] = {
    "Data: Used to enter and edit data in",
    "      the work area, either new or",
    "      existing file.",
    "File: Opens, closes, deletes, lists or",
    "      merges files with an extension.",
    "Special: This menu selection allows the",
    "         user to Auto save a file, Color",
    "         or mono and can Print files.",
    "Help: Guidelines and Help for running",
    "      Vellimar. For more review manual.",
    "Exit: Exits and quits Vellimar. The",
    "      program returns to the DOS prompt.",
    "",
    "      Hit any key for more",
};
const char* const main_page_2[] = {
    "      **** Navigating Keys ****",
    "",
    "First Letter: Selects function.",
    "Cursor Keys:",
    "   - Right: Moves selection bar right",
    "   - Left: Moves selection bar left",
    "   - Down: Activates selected item",
    "   - Up: Activates previous menu or Exit",
    "Enter Key: Activates selected item",
    "Esc Key: Exits to previous menu or",
    "         invokes special entry mode when",
    "         invoked in the Data Menu",
    "",
    "        Hit any key for more",
};
const char* const main_page_3[] = {
    "     **** Navigating Keys ****",
    "",
    "F1 Key: Invokes Help for particular menu",
    "        as long as you are not in Data",
    "        Menu.",
    "Space Bar Key: See cursor right",
    "Tab Key: See cursor right",
    "Shift Tab Combination: See cursor left",
    "",
    "",
    "",
    "",
    "",
    "         Hit any key to exit",
};
const char* const data_lines[] = {
    "Escape: Suspends Data Entry in order to",
    "        add Special functions",
    "All-Keys: Every key typed get Displayed",
    "Special: Allows selection of Screen",
    "         Captures, Key Delays, Escape &",
    "         Soft Boot <Ctrl-Alt-Del>. It",
    "         also allows the user to Goto a",
    "         particular line.",
    "Reset: Resets the work area, all data",
    "       not saved in a file is lost.",
    "Fn11: Allows F11 key to be entered.",
    "Fn12: Allows F12 key to be entered.",
    "Setup: Changes screen mode from Single",
    "       Column, Dual Column or View Mode.",
    "Help: Help for Data Menu.",
};
const char* const file_lines[] = {
    "Open: Opens a named file with extension",
    "      QXD. Type up to 8 characters.",
    "List: List a named file with extension",
    "      QXD. Or use * <enter> for all",
    "      QXD files.",
    "Delete: Deletes a name file extension",
    "        with QXD.",
    "Merge: Merges one QXD file to another.",
    "Close: Closes an Opened QXD file.",
    "Header: User description & comments on",
    "        file. 70 characters or less",
    "Directory: Changes the directory",
};
const char* const special_lines[] = {
    "Color: Selects between Color or Mono",
    "       Monitor",
    "Auto: When invoked, the data in the work",
    "      area is automatically saved every",
    "      5 minutes. A file must be opened",
    "      for Auto save to work",
    "Print: Prints the contents of a named",
    "       file. Uses basic print functions",
    "",
    "       Hit any key",
};

template <uint8_t Count>
constexpr help_text text_at(const char* const (&lines)[Count], uint8_t first_row, uint8_t column, rectangle area,
                            uint8_t attribute) {
    return {lines, Count, first_row, column, area, attribute};
}
constexpr rectangle main_area{2, 22, 16, 74};
constexpr help_text main_pages[] = {text_at(main_page_1, 2, 28, main_area, 0x17),
                                    text_at(main_page_2, 2, 28, main_area, 0x17),
                                    text_at(main_page_3, 2, 28, main_area, 0x17)};
constexpr help_text data_help = text_at(data_lines, 4, 23, {4, 23, 18, 62}, 0x7F);
constexpr help_text file_help = text_at(file_lines, 4, 26, {4, 26, 15, 65}, 0x7F);
constexpr help_text special_help = text_at(special_lines, 4, 30, {4, 30, 13, 69}, 0x7F);

// A line and the blanks after it up to `width`, written as the console
// writes: the cells keep their attributes until the area gets its own.
void put_padded(uint8_t row, uint8_t column, const char* line, uint8_t width) {
    char padded[line_width + 2];
    uint8_t i = 0;
    for (; line[i] && i < width; ++i) padded[i] = line[i];
    for (; i < width; ++i) padded[i] = ' ';
    padded[width] = 0;
    put_chars(row, column, padded);
}

// The help area takes its attribute once the text is in place.
void clear_background(const help_text& h) {
    for (uint8_t row = h.area.top; row <= h.area.bottom; ++row)
        set_attributes(row, h.area.left, uint16_t(h.area.right - h.area.left + 1), h.attribute);
}

// A main page's last line is padded to one column more than the others.
void draw_main_page(const help_text& h) {
    for (uint8_t i = 0; i < h.count; ++i)
        put_padded(uint8_t(h.first_row + i), h.column, h.lines[i], i + 1 == h.count ? line_width + 1 : line_width);
    clear_background(h);
}

void show_box(const help_text& h) {
    for (uint8_t i = 0; i < h.count; ++i) put_padded(uint8_t(h.first_row + i), h.column, h.lines[i], line_width);
    clear_background(h);
    read_key();
}

}  // namespace

bool help_main() {
    draw_main_page(main_pages[0]);
    if (read_key() == key_escape) return false;
    draw_main_page(main_pages[1]);
    if (read_key() == key_escape) return false;
    draw_main_page(main_pages[2]);
    return true;
}

void help_data() { show_box(data_help); }
void help_file() { show_box(file_help); }
void help_special() { show_box(special_help); }

}  // namespace qxdedit
