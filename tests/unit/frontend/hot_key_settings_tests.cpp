// hotkey.dat's grammar as a table of texts, the dialog's texts as a table
// of keys and shift states, and the file's fallbacks: missing, empty,
// over-long, malformed; the dialog writing the file and reading it back.
#include <string>
#include <vector>

#include "platform/sim/machine.h"
#include "tests/unit/frontend/frontend_fixture.h"
#include "tests/unit/screen/screen_support.h"
#include "vellimar/frontend/hot_key_settings.h"
#include "vellimar/frontend/keys.h"
#include "vellimar/frontend/menus.h"

namespace {

namespace fs = std::filesystem;
using namespace frontend;
using namespace frontend_test;
using namespace screen_test;

constexpr uint16_t ch(char c) { return character_key(c); }
const char default_name[] = "<Left Ctrl><Left Shift>-T";

struct parse_case {
    const char* text;
    uint16_t key;
    const char* name;
};

class hot_key_test : public ::frontend_test::frontend_test {};

TEST_F(hot_key_test, valid_texts_give_their_key_and_name_and_leave_the_file_alone) {
    const parse_case cases[] = {
        {"CS-T", 0x0614, "<Left Ctrl><Left Shift>-T"},
        {" RA-F12", 0x0B58, "<Right Alt>-F12"},
        {"-F5", 0x003F, "F5"},
        {"C-\\R", 0x041C, "<Left Ctrl>-"},
        {"RC-T", 0x0714, "<Right Ctrl>-T"},
        {"RS-1", 0x0102, "<Right Shift>-1"},
        {"CRS-=", 0x050D, "<Left Ctrl><Right Shift>-="},
        {"SCA-F11", 0x0E57, "<Left Shift><Left Ctrl><Left Alt>-F11"},
        {"A-/", 0x0835, "<Left Alt>-/"},
        {"S-F10", 0x0244, "<Left Shift>-F10"},
        {"S-F", 0x0221, "<Left Shift>-F"},
        {"C-F0", 0x0421, "<Left Ctrl>-F"},
        {"A-\\S", 0x0839, "<Left Alt>-"},
        {"S-\\C", 0x031D, "<Left Shift>-"},
        {"-\\7", 0x0047, ""},
        {"C-\\\\", 0x042B, "<Left Ctrl>-"},
        {"A-'", 0x0828, "<Left Alt>-'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        restart();
        EXPECT_EQ(parse_hot_key(c.text), c.key);
        EXPECT_STREQ(hot_key_name, c.name);
        EXPECT_EQ(beeps(), 0);
        EXPECT_FALSE(file_exists("HOTKEY.DAT"));
    }
}

TEST_F(hot_key_test, invalid_texts_beep_and_reset_the_file_to_the_default) {
    const char* const cases[] = {"S-t", "RSRC-T", "CS-F13", "SRC-T", "X-T", "CS", "", "CS-", "C- ", "C-\\Q", "C-\\",
                                 "CASRS-T", "S-@", "SA-F99999", "RCA-T",
                                 // All four modifier bits, two of them from the Ctrl key's code.
                                 "AC-\\C"};
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        restart();
        EXPECT_EQ(parse_hot_key(text), default_hot_key);
        EXPECT_EQ(hot_key, default_hot_key);
        EXPECT_STREQ(hot_key_name, default_name);
        EXPECT_EQ(beeps(), 1);
        EXPECT_EQ(read_file("HOTKEY.DAT"), "CS-T");
    }
}

TEST_F(hot_key_test, the_file_falls_back_to_the_default_without_a_crash_or_a_stray_write) {
    struct file_case {
        const char* name;
        const char* contents;  // null: no file
        uint16_t key;
        const char* file_after;  // null: no file
        int beeps;
    };
    const std::string long_valid = "A-Q" + std::string(13, ' ') + "junk";  // the first 16 bytes are valid
    const file_case cases[] = {
        {"missing", nullptr, default_hot_key, nullptr, 0},
        {"the default", "CS-T", 0x0614, "CS-T", 0},
        {"right Alt", "RA-Q", 0x0B10, "RA-Q", 0},
        {"over-long, valid in its first 16 bytes", long_valid.c_str(), 0x0810, long_valid.c_str(), 0},
        {"a modifier repeated up to the limit: a name longer than its buffer", "SSSSSSSSSSSSSS-T", 0x0214,
         "SSSSSSSSSSSSSS-T", 0},
        {"over-long, no dash in its first 16 bytes", "SSSSSSSSSSSSSSSSS-T", default_hot_key, "CS-T", 1},
        {"empty", "", default_hot_key, "CS-T", 1},
        {"malformed", "hello", default_hot_key, "CS-T", 1},
        {"binary", "\xFF\x01\x02-", default_hot_key, "CS-T", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        if (c.contents) write_file("HOTKEY.DAT", c.contents);
        load_hot_key();
        EXPECT_EQ(hot_key, c.key);
        EXPECT_EQ(beeps(), c.beeps);
        if (c.file_after) {
            EXPECT_EQ(read_file("HOTKEY.DAT"), c.file_after);
        } else {
            EXPECT_FALSE(file_exists("HOTKEY.DAT"));
        }
    }
    // A directory of that name cannot be read or replaced: the default, no crash.
    restart();
    fs::create_directory(root_ / "HOTKEY.DAT");
    load_hot_key();
    EXPECT_EQ(hot_key, default_hot_key);
}

struct dialog_case {
    const char* name;
    uint16_t key;
    uint16_t shifts;
    const char* text;  // null: no hot key can be made of it
};

TEST_F(hot_key_test, the_dialog_turns_a_key_and_its_modifiers_into_a_text) {
    const dialog_case cases[] = {
        {"Ctrl + left Shift + T", 0x1414, 0x0106, "SC-T"},
        {"Alt + Q", 0x1000, 0x0208, "A-Q"},
        {"right Alt + Q", 0x1000, 0x0008, "RA-Q"},
        {"right Ctrl + T", 0x1414, 0x0004, "RC-T"},
        {"right Shift + A", 0x1E41, 0x0001, "RS-A"},
        {"F5", 0x3F00, 0, "-F5"},
        {"Shift + F5", 0x5800, 0x0002, "S-F5"},
        {"F12", 0x8600, 0, "-F12"},
        {"Alt + F12", 0x8C00, 0x0208, "A-F12"},
        {"Alt + 1", 0x7800, 0x0208, "A-1"},
        {"Alt + =", 0x8300, 0x0208, "A-="},
        {"Ctrl + F5 gives a character the grammar refuses", 0x6200, 0x0104, "C-@"},
        {"T alone", 0x1474, 0, nullptr},
        {"Up", 0x4800, 0, nullptr},
        {"Shift + Up", 0x4800, 0x0002, nullptr},
        {"right Shift with Ctrl", 0x1414, 0x0105, nullptr},
        {"Shift, Ctrl and Alt", 0x1000, 0x030E, nullptr},
        {"right Ctrl and right Alt", 0x1000, 0x000C, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        char text[hot_key_text_size];
        const bool made = hot_key_text_for(c.key, c.shifts, text);
        EXPECT_EQ(made, c.text != nullptr);
        if (made && c.text) {
            EXPECT_STREQ(text, c.text);
        }
    }
}

TEST_F(hot_key_test, set_hotkey_writes_the_file_and_reads_it_back) {
    struct set_case {
        const char* name;
        scripted_key key;
        const char* file;  // null: not written
        uint16_t hot_key;
        int beeps;
    };
    const set_case cases[] = {
        {"Ctrl + left Shift + T", {0x1414, 0x0106}, "SC-T", 0x0614, 0},
        {"Alt + Q", {0x1000, 0x0208}, "A-Q", 0x0810, 0},
        {"right Alt + F12", {0x8C00, 0x0008}, "RA-F12", 0x0B58, 0},
        {"T alone", {0x1474, 0}, "CS-T", 0x0614, 1},
        {"Ctrl + F5: written, refused when read back", {0x6200, 0x0104}, "CS-T", 0x0614, 1},
        {"Esc", {key_esc, 0}, nullptr, 0x0614, 0},
        {"Enter", {key_enter, 0}, nullptr, 0x0614, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        keys({ch('r'), ch('h'), c.key});
        ASSERT_TRUE(run_until_keys_run_out(menu_bar_loop));
        if (c.file) {
            EXPECT_EQ(read_file("HOTKEY.DAT"), c.file);
        } else {
            EXPECT_FALSE(file_exists("HOTKEY.DAT"));
        }
        EXPECT_EQ(hot_key, c.hot_key);
        EXPECT_EQ(beeps(), c.beeps);
        // The box is gone and the Record menu is open as before.
        EXPECT_EQ(cell_at(40, 10), 0x7020);
        EXPECT_TRUE(is_highlighted(5, 2, 18, 0x17));
    }
}

TEST_F(hot_key_test, the_dialog_shows_the_current_hot_key) {
    parse_hot_key("RA-F12");
    keys({ch('r'), ch('h')});
    ASSERT_TRUE(run_until_keys_run_out(menu_bar_loop));
    expected_screen e;
    e.box(7, 8, 62,
          {"   Current Hotkey =", "", "  Please type the key you want to be the new hotkey or type",
           "  the ESC key to exit without changing the hotkey."});
    e.put(28, 9, "<Right Alt>-F12", 0x1E);
    for (int r = 8; r < 15; ++r)
        for (int c = 7; c < 70; ++c)
            if (!(r == 8 && c == 69)) {
                EXPECT_EQ(cell_at(c, r), e.at(c, r)) << c << "," << r;
            }
}

}  // namespace
