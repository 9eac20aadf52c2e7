// The menus' test fixture: desktop, DOS folder, scripted keys, expected screens.
#include "tests/unit/frontend/frontend_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/bios_data_area.h"
#include "platform/pc.h"
#include "platform/sim/machine.h"
#include "tests/unit/screen/screen_support.h"
#include "vellimar/engine/settings.h"
#include "vellimar/frontend/file_dialogs.h"
#include "vellimar/frontend/hot_key_settings.h"
#include "vellimar/screen/blocks.h"
#include "vellimar/screen/keyboard.h"
#include "vellimar/screen/screen.h"
#include "vellimar/screen/sound.h"

namespace frontend_test {

namespace fs = std::filesystem;
using platform::sim::pc;
using screen::colour_attributes;

namespace {

// The keys still to be read, the next one in front. It lives outside the fixture class because the
// key service is a plain function without access to a test object.
std::deque<scripted_key> script;

// Stores the shift state of the coming key in the BIOS data area before that key is read, so code
// that looks at the shift flags while waiting sees what belongs to it. With no keys left the flags
// are 0.
void show_shifts_of_next_key() {
    const uint16_t shifts = script.empty() ? 0 : script.front().shifts;
    platform::poke16(platform::bios_data::shift_flags, shifts);
}

// INT 16h as the menus see it: status and read of the scripted keys.
void scripted_key_service(platform::biosregs& r) {
    switch (r.ah) {
    case 0x01:
    case 0x11:
        // An empty script never reports "no key": the exception ends a loop that would otherwise
        // poll forever, and the test can then look at the screen.
        if (script.empty()) throw keys_ran_out{};
        // A clear zero flag means that a key is waiting. The key stays in the script, so the
        // following read returns the same one.
        r.eflags &= ~platform::flag_zero;
        r.ax = script.front().key;
        break;
    case 0x00:
    case 0x10:
        if (script.empty()) throw keys_ran_out{};
        r.ax = script.front().key;
        script.pop_front();
        // Must follow the removal, so that the flags describe the new front key.
        show_shifts_of_next_key();
        break;
    default: break;
    }
}

constexpr uint16_t desktop_cell = 0x7020;

}  // namespace

void frontend_test::SetUp() {
    char pattern[] = "/tmp/frontend_XXXXXX";
    // `mkdtemp` writes the real name over the X's, hence the modifiable array. On failure the
    // assertion leaves `SetUp` before `root_` is set.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    screen_test::reset_screen(24, root_);
    screen::attr_table = colour_attributes;
    screen::display_state.startup_cursor = 0x0607;
    screen::display_state.attribute = screen::desktop_attribute;
    screen::clear_screen();
    screen::enhanced_keyboard = false;
    screen::set_tone_delay(nullptr);
    screen::route_key_service(scripted_key_service);
    script.clear();
    show_shifts_of_next_key();
    // These are globals that outlive a test, so each one a test may change is put back to a known
    // value here.
    engine::menu_mode = engine::operation_mode::playback;
    engine::batch_mode = 0;
    engine::debug_kind = engine::debug_mode::run_until_error;
    engine::playback_speed = engine::speed::same;
    engine::attribute_checking = true;
    engine::file_name[0] = 0;
    engine::need_block = false;
    engine::debug_flash = false;
    frontend::hot_key = frontend::default_hot_key;
    std::fill(std::begin(frontend::test_description), std::end(frontend::test_description), '\0');
}

void frontend_test::TearDown() {
    screen::route_key_service(nullptr);
    script.clear();
    fs::remove_all(root_);
}

void frontend_test::keys(std::initializer_list<scripted_key> next) {
    frontend_test::keys(std::vector<scripted_key>(next));
}

void frontend_test::keys(const std::vector<scripted_key>& next) {
    const bool was_empty = script.empty();
    script.insert(script.end(), next.begin(), next.end());
    // Adding behind waiting keys does not change the front one, so the flags need an update only
    // if the script was empty.
    if (was_empty) show_shifts_of_next_key();
}

void frontend_test::type(const std::string& text) {
    std::vector<scripted_key> typed;
    // The scan code does not matter to the fields; the menus' letters come with theirs.
    for (char c : text) typed.push_back({uint16_t(0x1E00 | uint8_t(c))});
    keys(typed);
}

size_t frontend_test::keys_left() const { return script.size(); }

int frontend_test::beeps() const {
    int on = 0;
    for (const auto& t : pc().tones()) on += t.on ? 1 : 0;
    // Five tone starts count as one beep. The division rounds down, so up to four starts still
    // give 0.
    return on / 5;
}

// Replaces a file that exists. The name may contain a folder, as in "SUB/IN.QXD", which must have
// been created first.
void frontend_test::write_file(const std::string& name, const std::string& bytes) {
    std::ofstream(root_ / name, std::ios::binary) << bytes;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string frontend_test::read_file(const std::string& name) const {
    std::ifstream in(root_ / name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool frontend_test::file_exists(const std::string& name) const { return fs::exists(root_ / name); }

// Lets the tests write box characters as they look: "╔" is three bytes in UTF-8 and becomes the
// single byte C9h. ASCII passes through unchanged.
std::string cp437(const std::string& utf8) {
    static const std::map<std::string, char> glyphs = {
        {"╔", '\xC9'}, {"═", '\xCD'}, {"╗", '\xBB'}, {"║", '\xBA'}, {"╚", '\xC8'}, {"╝", '\xBC'}, {"┌", '\xDA'},
        {"─", '\xC4'}, {"┐", '\xBF'}, {"│", '\xB3'}, {"└", '\xC0'}, {"┘", '\xD9'}, {"█", '\xDB'}, {"√", '\xFB'}};
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char c = uint8_t(utf8[i]);
        if (c < 0x80) {
            out += char(c);
            ++i;
            continue;
        }
        const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        // The first byte gave the length of the sequence. `at` throws for a character that is not
        // in the table, so a new glyph has to be added there first.
        out += glyphs.at(utf8.substr(i, length));
        i += length;
    }
    return out;
}

expected_screen::expected_screen() : cells_(80 * 25, desktop_cell) {}

void expected_screen::put(int column, int row, const std::string& text, uint8_t attribute) {
    // Converted first, so that the column advances by one per character and not per UTF-8 byte.
    for (char c : cp437(text)) at(column++, row) = uint16_t(attribute << 8 | uint8_t(c));
}

void expected_screen::put_marked(int column, int row, const std::string& text) {
    const std::string bytes = cp437(text);
    uint8_t attribute = colour_attributes[0];
    for (size_t i = 0; i < bytes.size(); ++i) {
        // A backquote and a digit select one of the colour attributes and take up no cell:
        // "`1F1`0" fills two cells. A backquote without a digit is drawn as it is.
        if (bytes[i] == '`' && i + 1 < bytes.size() && bytes[i + 1] >= '0' && bytes[i + 1] <= '9') {
            attribute = colour_attributes[bytes[++i] - '0'];
            continue;
        }
        at(column++, row) = uint16_t(attribute << 8 | uint8_t(bytes[i]));
    }
}

void expected_screen::box(int column, int row, int width, const std::vector<std::string>& lines,
                          const std::string& title, int left) {
    const uint8_t frame = colour_attributes[0];
    const uint16_t shadow = uint16_t(colour_attributes[6] << 8 | 0xDB);
    const int inner = width - 2;
    std::string top = "╔";
    // `left` gives the number of bars before the title; a negative value centres it, with an odd
    // bar left over going to the right.
    const int before = title.empty() ? inner : left >= 0 ? left : (inner - int(title.size())) / 2;
    for (int i = 0; i < before; ++i) top += "═";
    top += title;
    for (int i = before + int(title.size()); i < inner; ++i) top += "═";
    put(column, row, top + "╗", frame);
    int r = row + 1;
    for (const std::string& line : lines) {
        put(column, r, "║" + std::string(size_t(inner), ' ') + "║", frame);
        put_marked(column + 1, r, line);
        // Drawn on the row just blanked, so a short or empty line leaves the rest of the inside
        // blank. The shadow begins here, one row below the top edge.
        at(column + width, r) = shadow;
        ++r;
    }
    std::string bottom = "╚";
    for (int i = 0; i < inner; ++i) bottom += "═";
    put(column, r, bottom + "╝", frame);
    at(column + width, r) = shadow;
    ++r;
    // The shadow row starts one column in; the cell under the left corner is a blank in an
    // attribute of its own.
    at(column, r) = uint16_t(colour_attributes[7] << 8 | ' ');
    for (int c = column + 1; c <= column + width; ++c) at(c, r) = shadow;
}

void expected_screen::highlight(int column, int row, int width) {
    // Exclusive or, so highlighting the same cells twice restores them.
    for (int c = column; c < column + width; ++c) at(c, row) ^= uint16_t(screen::highlight_mask << 8);
}

void expected_screen::fill(int column, int row, int width, int height, uint16_t cell) {
    for (int r = row; r < row + height; ++r)
        for (int c = column; c < column + width; ++c) at(c, r) = cell;
}

::testing::AssertionResult screen_is(const expected_screen& expected) {
    return screen_test::same_screen(expected.cells(), screen_test::read_screen());
}

// Returns raw code page 437 bytes and ignores the attributes; blanks are kept, so expected texts
// need their full width.
std::string row_text(int row, int from, int count) {
    std::string text;
    for (int c = from; c < from + count; ++c) text += char(uint8_t(screen_test::cell_at(c, row)));
    return text;
}

uint8_t attribute_at(int column, int row) { return uint8_t(screen_test::cell_at(column, row) >> 8); }

bool is_highlighted(int column, int row, int width, uint8_t base_attribute) {
    // Both ends of every highlight bar are blanks in the base attribute.
    const uint8_t lit = uint8_t(base_attribute ^ screen::highlight_mask);
    return attribute_at(column, row) == lit && attribute_at(column + width - 1, row) == lit;
}

}  // namespace frontend_test
