// Data entry on the simulated PC: which key becomes which record, the Special popup, F11 and F12, Ins, Del, Go to and
// the last line.
#include "qxdedit/data_entry.h"

#include <gtest/gtest.h>

#include "platform/bios_data_area.h"
#include "platform/pc.h"
#include "qxdedit/display_modes.h"
#include "qxdedit/screen_io.h"
#include "qxdedit/work_area.h"
#include "tests/unit/qxdedit/editor_fixture.h"

using namespace qxdedit;
using namespace qxdedit_test;

namespace {

using bytes = std::vector<uint8_t>;

// Plays keystrokes into the editor on the simulated PC and checks the records in work_area, the
// text and colours on the screen, and the state of entry. The fixture's helpers queue the keys
// that lead to a known point, such as entry started, entry suspended or a script loaded;
// run_editor() then works through the queue, so a test looks at results only after that call. Work
// area, screen and data area are shared by all steps of a test, which is why reset() comes before
// each new case. Records are eight bytes with a letter for the kind in front, and line n of the
// window shows slot n - 1.
constexpr uint8_t left_shift = 0x02, ctrl = 0x04, alt = 0x08;

class data_entry : public editor_fixture {
protected:
    // From the main bar into data entry.
    void start_entry() { keys({key_of('d'), key_of('e')}); }
    // Data entry started, one key typed on line 1 and entry suspended.
    void suspended_after_one_key() {
        start_entry();
        keys({key_of('x'), escape});
    }
    bytes slot(int n) { return {work_area.slots[n].bytes, work_area.slots[n].bytes + 8}; }
    // The keys that open a script holding `rs` from the main bar, which they
    // return to; the editor starts with an empty work area otherwise.
    void open_holding(const std::vector<script::script_record>& rs) {
        // The file must be there before the editor runs the keys that open it. The name is typed
        // without its extension below.
        write_host("WORK.QXD", script_bytes("", 1, rs));
        keys({key_of('f'), key_of('o')});
        type("work");
        // Enter accepts the name, and Escape goes from the File menu back to the main bar.
        keys({enter, escape});
    }
    // The text of a line of the Single window, 10 cells.
    std::string line_cells(int row, int column = 4) { return row_text(row, column, 10); }
    // Fills up to the 10 cells line_cells() reads. The text must not be longer than 10, or the
    // unsigned difference would wrap.
    static std::string padded(const std::string& text) { return text + std::string(10 - text.size(), ' '); }
};

TEST_F(data_entry, a_typed_key_becomes_a_key_record_with_the_flags_read_after_it) {
    struct {
        const char* what;
        uint8_t flags;
        // The scan code is the high byte and the character the low one. 1E61h ends up as 61h in
        // byte 3 and 1Eh in byte 4 of the record.
        uint16_t key;
        bytes record;
        // Spaces at the end make no difference to the check, since padded() fills the rest of the
        // 10 cells with them anyway.
        const char* shown;
    } cases[] = {
        {"a", 0, 0x1E61, {'K', 0, 0, 0x61, 0x1E, 0, 5, 0}, "a"},
        {"A with left Shift", left_shift, 0x1E41, {'K', 2, 0, 0x41, 0x1E, 0, 5, 0}, "A"},
        {"A with Caps and Num Lock", 0x60, 0x1E41, {'K', 0x60, 0, 0x41, 0x1E, 0, 5, 0}, "A"},
        {"Enter", 0, 0x1C0D, {'K', 0, 0, 0x0D, 0x1C, 0, 5, 0}, "^M"},
        {"Ctrl+A", ctrl, 0x1E01, {'K', 4, 0, 0x01, 0x1E, 0, 5, 0}, "^A"},
        {"F1", 0, 0x3B00, {'K', 0, 0, 0, 0x3B, 0, 5, 0}, "F1   "},
        {"Shift+F3", left_shift, 0x5600, {'K', 2, 0, 0, 0x56, 0, 5, 0}, "F3   "},
        {"Ctrl+F10", ctrl, 0x6700, {'K', 4, 0, 0, 0x67, 0, 5, 0}, "F10   "},
        {"Alt+F2", alt, 0x6900, {'K', 8, 0, 0, 0x69, 0, 5, 0}, "F2"},
        {"Alt+X", alt, 0x2D00, {'K', 8, 0, 0, 0x2D, 0, 5, 0}, "x"},
        {"Alt+Q", alt, 0x1000, {'K', 8, 0, 0, 0x10, 0, 5, 0}, "q"},
        {"Alt+9, above the function keys", alt, 0x8000, {'K', 8, 0, 0, 0x80, 0, 5, 0}, "9"},
        {"Shift+Tab", left_shift, 0x0F00, {'K', 2, 0, 0, 0x0F, 0, 5, 0}, "#0F   "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        start_entry();
        // Flag changes travel in the same queue as keys, so these flags hold for this one key and
        // are gone after it.
        keys({shift_flags(c.flags), c.key, shift_flags(0)});
        run_editor();
        EXPECT_EQ(slot(0), c.record);
        EXPECT_EQ(line_cells(7), padded(std::string("1:") + c.shown));
        EXPECT_EQ(data_window.line, 2);
        EXPECT_EQ(attribute_at(8, 4), display.highlight) << "the next line is current";
        EXPECT_EQ(first_free_slot(), 1);
    }
}

TEST_F(data_entry, cursor_and_editing_keys_move_unless_all_keys_mode_records_them) {
    struct {
        const char* what;
        uint16_t key;
        // What byte 4 of the record must hold. The grey keys arrive with E0h as their character,
        // yet byte 3 is expected to be 0, so 48E0h is recorded just like 4800h.
        uint8_t scan;  // as INT 16h AH=00h gives the key
        const char* name;
    } cases[] = {
        {"Home", 0x4700, 0x47, "Home"},     {"Up", 0x4800, 0x48, "Up"},
        {"PgUp", 0x4900, 0x49, "P Up"},     {"Left", 0x4B00, 0x4B, "Lt"},
        {"Right", 0x4D00, 0x4D, "Rt"},      {"End", 0x4F00, 0x4F, "End"},
        {"Down", 0x5000, 0x50, "Dn"},       {"PgDn", 0x5100, 0x51, "P Dn"},
        {"Ins", 0x5200, 0x52, "Ins"},       {"Del", 0x5300, 0x53, "Del"},
        {"grey Up", 0x48E0, 0x48, "Up"},    {"grey Del", 0x53E0, 0x53, "Del"},
        {"keypad 5", 0x4C00, 0x4C, " "},    {"Ctrl+grey Left", 0x73E0, 0x73, "#73"},
        {"Ctrl+PgUp", 0x8400, 0x84, "#84"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        start_entry();
        keys({c.key});
        run_editor();
        // Looks for the key's own scan code instead of an empty work area, because Ins may write a
        // blank record, whose scan is 39h. An unused slot holds 0 there, which is no scan code in
        // the table.
        for (int i = 0; i < slot_count; ++i)
            ASSERT_NE(work_area.slots[i].bytes[4], c.scan) << "nothing of the key is recorded";

        // The same key again from a fresh start, this time with All-Keys on.
        reset();
        // All-Keys is switched on in its box, which a key closes.
        keys({key_of('d'), key_of('a'), enter, key_of('e'), c.key});
        run_editor();
        EXPECT_EQ(row_text(5, 19, 13), "All Keys Mode");
        // The flags are 0 and the character is 0, so the scan code alone tells which key it was.
        EXPECT_EQ(slot(0), (bytes{'K', 0, 0, 0, c.scan, 0, 5, 0}));
        EXPECT_EQ(line_cells(7), padded(std::string("1:") + c.name + "   "));
        EXPECT_EQ(data_window.line, 2) << "the cursor goes to the next line, whatever the key";
    }
}

TEST_F(data_entry, typing_over_a_line_replaces_its_record) {
    start_entry();
    // The last key is Enter, which entry records like any other typed key.
    keys({key_of('a'), key_of('b'), 0x1C0D});
    run_editor();
    EXPECT_EQ(slot(0), (bytes{'K', 0, 0, 'a', 0x1E, 0, 5, 0}));
    EXPECT_EQ(slot(1), (bytes{'K', 0, 0, 'b', 0x30, 0, 5, 0}));
    EXPECT_EQ(slot(2), (bytes{'K', 0, 0, 0x0D, 0x1C, 0, 5, 0}));
    EXPECT_EQ(data_window.line, 4);

    reset();
    start_entry();
    keys({key_of('a'), key_of('b'), 0x1C0D, up, up, key_of('x')});
    run_editor();
    EXPECT_EQ(slot(1)[3], 'x');
    EXPECT_EQ(slot(2)[3], 0x0D);
    EXPECT_EQ(first_free_slot(), 3) << "nothing was inserted";
    EXPECT_EQ(data_window.line, 3);
}

TEST_F(data_entry, fn11_and_fn12_take_their_variant_from_the_key_that_chose_them) {
    struct {
        const char* what;
        uint8_t flags;
        uint16_t key;
        // Follows from the key word and not from the flags: '!' gives 8Bh as Alt+F does, although
        // the flags hold left Shift, and '1' gives 8Ch as Alt+N does with no flag set.
        uint8_t scan;
        const char* shown;
    } cases[] = {
        {"f", 0, 0x2166, 0x85, "F11   "},          {"F", left_shift, 0x2146, 0x87, "F11   "},
        {"Ctrl+F", ctrl, 0x2106, 0x89, "F11   "},  {"Alt+F", alt, 0x2100, 0x8B, "F11"},
        {"!", left_shift, 0x0221, 0x8B, "F11   "}, {"n", 0, 0x316E, 0x86, "F12   "},
        {"N", left_shift, 0x314E, 0x88, "F12   "}, {"Ctrl+N", ctrl, 0x310E, 0x8A, "F12   "},
        {"Alt+N", alt, 0x3100, 0x8C, "F12"},       {"1", 0, 0x0231, 0x8C, "F12   "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        suspended_after_one_key();
        keys({shift_flags(c.flags), c.key, shift_flags(0)});
        run_editor();
        // The flags are still stored in byte 1. Byte 6 is 0 here, where a typed key has 5.
        EXPECT_EQ(slot(1), (bytes{'K', c.flags, 0, 0, c.scan, 0, 0, 0}));
        EXPECT_EQ(line_cells(8), padded(std::string("2:") + c.shown));
        EXPECT_EQ(data_window.line, 3);
        // A1h has the blink bit of a text attribute set, which marks the menu letter while entry
        // waits.
        EXPECT_EQ(attribute_at(2, 2), 0xA1) << "entry stays suspended";
    }

    // Resumed entry goes on after the F11 line, over the window as it was left.
    reset();
    suspended_after_one_key();
    keys({key_of('f'), key_of('e'), key_of('y')});
    run_editor();
    EXPECT_EQ(line_cells(7), padded("1:x"));
    EXPECT_EQ(line_cells(8), padded("2:F11   "));
    EXPECT_EQ(line_cells(9), padded("3:y"));
    EXPECT_EQ(slot(2)[3], 'y');

    // Over a delay record nothing of the old record is left behind.
    reset();
    open_holding({script::make_delay_record(100000)});
    keys({key_of('d'), key_of('e'), escape, key_of('f')});
    run_editor();
    EXPECT_EQ(slot(0), (bytes{'K', 0, 0, 0, 0x85, 0, 0, 0}));

    // Before entry has started they only explain themselves.
    reset();
    // Without 'e' there is no line to write to, so the choice brings up a text and the work area
    // stays empty.
    keys({key_of('d'), key_of('f')});
    run_editor();
    EXPECT_EQ(row_text(4, 31, 7), "F11 Key");
    EXPECT_EQ(first_free_slot(), 0);
}

TEST_F(data_entry, the_special_popup_writes_its_records_on_consecutive_lines) {
    suspended_after_one_key();
    // The popup stays open after an entry, so one 'p' is enough for three records. Its letters
    // work in either case: 'c' and 'C' both add Capture.
    keys({key_of('p'), key_of('c'), key_of('C'), key_of('d'), escape});
    run_editor();
    EXPECT_EQ(slot(1), (bytes{'S', 0, 0, 2, 0, 0, 0, 0}));
    EXPECT_EQ(slot(2), (bytes{'S', 0, 0, 2, 0, 0, 0, 0}));
    EXPECT_EQ(slot(3), (bytes{'D', 0, 0, 3, 0, 0, 0, 0}));
    EXPECT_EQ(line_cells(8), padded("2:Capt"));
    EXPECT_EQ(line_cells(9), padded("3:Capt"));
    EXPECT_EQ(line_cells(10), padded("4:Delay"));
    EXPECT_EQ(data_window.line, 5);
    EXPECT_EQ(attribute_at(2, 21), 0x1E) << "the Special letter no longer blinks";
    EXPECT_NE(row_text(4, 11, 9), "Alt-C-Del") << "the popup is gone";

    struct {
        const char* what;
        std::vector<uint16_t> keys;
        bytes record;
        // The arrows are tried next to the letters: the highlight starts on the first item, Left
        // from there goes round to the last, and Down picks the highlighted item as Enter does.
        const char* shown;
    } items[] = {
        {"A", {key_of('a')}, {'R', 0x20, 0, 1, 0, 0, 0, 0}, "Reset"},
        {"E", {key_of('e')}, {'K', 0x20, 0, 0x1B, 0x10, 0, 0, 0}, "^["},
        {"P", {key_of('P')}, {'P', 0x20, 0, 6, 0, 0, 0, 0}, "Pal"},
        {"Left wraps to Palette", {left, enter}, {'P', 0x20, 0, 6, 0, 0, 0, 0}, "Pal"},
        {"Right twice and Down", {right, right, down}, {'D', 0x20, 0, 3, 0, 0, 0, 0}, "Delay"},
        {"Enter on the first item", {enter}, {'R', 0x20, 0, 1, 0, 0, 0, 0}, "Reset"},
    };
    for (const auto& c : items) {
        SCOPED_TRACE(c.what);
        reset();
        suspended_after_one_key();
        // The flags are set once the popup is open, and 20h must turn up in byte 1 whatever the
        // kind of record.
        keys({key_of('p'), shift_flags(0x20)});
        for (uint16_t k : c.keys) keys({k});
        keys({shift_flags(0), up});
        run_editor();
        EXPECT_EQ(slot(1), c.record);
        EXPECT_EQ(line_cells(8), padded(std::string("2:") + c.shown));
        EXPECT_EQ(first_free_slot(), 2);
    }

    // The highlight and the blinking letter while the popup waits.
    reset();
    suspended_after_one_key();
    keys({key_of('p'), right, right});
    run_editor();
    EXPECT_EQ(row_text(4, 11, 48), "Alt-C-Del  Capture  Delay  Goto  Escape  Palette");
    // The items start at column 11 with two blanks between them: Alt-C-Del takes 11 to 19, Capture
    // 22 to 28 and Delay 31 to 35. Two steps right from the first item therefore highlight Delay.
    for (int column = 31; column < 36; ++column) EXPECT_EQ(attribute_at(4, column), 0x21);
    // The first letter of an item is brighter than the rest, which marks the key that picks it.
    EXPECT_EQ(attribute_at(4, 11), 0x0F);
    EXPECT_EQ(attribute_at(4, 12), 0x07);
    EXPECT_EQ(attribute_at(4, 52), 0x0F);
    EXPECT_EQ(attribute_at(2, 21), 0xA1);
}

TEST_F(data_entry, closing_the_popup_leaves_the_screen_as_entry_left_it) {
    suspended_after_one_key();
    run_editor();
    // The reference picture: the screen with entry suspended and no popup opened yet.
    const auto suspended = screen();
    // An arrow, a letter that no item has and a function key: each must close the popup, write
    // nothing and put back what lay under it.
    for (uint16_t closing : {up, key_of('x'), uint16_t(0x3B00)}) {
        reset();
        suspended_after_one_key();
        keys({key_of('p'), closing});
        run_editor();
        EXPECT_EQ(screen(), suspended) << std::hex << closing;
        EXPECT_EQ(first_free_slot(), 1);
    }
}

TEST_F(data_entry, goto_puts_the_line_on_top_and_the_popup_stays_open) {
    struct {
        const char* what;
        // The fourth digit ends the number by itself; a shorter one needs Enter. "12" less one
        // digit is 1.
        std::vector<uint16_t> typed;
        uint16_t line;
    } cases[] = {
        {"1234", {key_of('1'), key_of('2'), key_of('3'), key_of('4')}, 1234},
        {"9999 is cut to 2028", {key_of('9'), key_of('9'), key_of('9'), key_of('9')}, 2028},
        {"12, Backspace, Enter", {key_of('1'), key_of('2'), backspace, enter}, 1},
        {"Esc", {escape}, 1},
        {"0", {key_of('0'), enter}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        suspended_after_one_key();
        keys({key_of('p'), key_of('g')});
        for (uint16_t k : c.typed) keys({k});
        run_editor();
        EXPECT_EQ(data_window.top_line, c.line);
        EXPECT_EQ(data_window.line, c.line);
        // Compares the number and its colon only, as wide as the number is: "1234:" or "1:".
        EXPECT_EQ(row_text(7, 4, 5).substr(0, std::to_string(c.line).size() + 1), std::to_string(c.line) + ":");
        EXPECT_EQ(row_text(4, 11, 9), "Alt-C-Del") << "back in the popup";
    }

    // An entry after Go to lands on that line; closing the popup keeps the window as Go to drew it.
    reset();
    suspended_after_one_key();
    keys({key_of('p'), key_of('g'), key_of('5'), enter, key_of('c'), escape});
    run_editor();
    EXPECT_EQ(slot(4), (bytes{'S', 0, 0, 2, 0, 0, 0, 0}));
    EXPECT_EQ(line_cells(7), padded("5:Capt"));
    EXPECT_EQ(line_cells(8), padded("6:"));
    EXPECT_EQ(data_window.line, 6);
}

TEST_F(data_entry, ins_opens_a_blank_key_and_del_closes_the_line) {
    const std::vector<uint16_t> inserted = {down, down, shift_flags(0x80), 0x5200, shift_flags(0)};
    open_holding(typed("abcde"));
    start_entry();
    keys(inserted);
    run_editor();
    EXPECT_EQ(slot(2), (bytes{'K', 0, 0, ' ', 0x39, 0, 0, 0}));
    EXPECT_EQ(slot(3)[3], 'c');
    EXPECT_EQ(slot(5)[3], 'e');
    EXPECT_EQ(first_free_slot(), 6);
    EXPECT_EQ(data_window.line, 3) << "the current line stays";
    EXPECT_EQ(platform::peek8(platform::bios_data::shift_flags) & 0x80, 0) << "the Insert toggle is cleared";
    EXPECT_EQ(line_cells(9), padded("3: "));
    EXPECT_EQ(line_cells(10), padded("4:c"));
    EXPECT_EQ(line_cells(12), padded("6:e"));
    EXPECT_EQ(attribute_at(9, 4), display.highlight);

    reset();
    open_holding(typed("abcde"));
    start_entry();
    keys(inserted);
    // The current line is still the blank one, so Del takes out just what Ins put in and the text
    // is "abcde" again.
    keys({0x5300});
    run_editor();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(slot(i)[3], "abcde"[i]);
    EXPECT_EQ(first_free_slot(), 5);
    // The last line must be redrawn empty too, or the 'e' that moved up would be shown twice.
    EXPECT_EQ(line_cells(12), padded("6:"));

    reset();
    open_holding(typed("a"));
    start_entry();
    keys({0x5300});
    run_editor();
    EXPECT_EQ(first_free_slot(), 0) << "Del on the only line leaves an empty work area";

    // A full work area: Ins would push the last record out, so it refuses.
    reset();
    std::vector<script::script_record> full(slot_count, key(0x1E61));
    // The last record differs from the others, so any shift would show: the final slot would then
    // hold 'a' instead of 'z'.
    full.back() = key(0x2C7A);
    open_holding(full);
    start_entry();
    keys({0x5200});
    run_editor();
    EXPECT_EQ(slot(0)[3], 'a');
    EXPECT_EQ(slot(slot_count - 1)[3], 'z');
    EXPECT_EQ(beeps(), 1u);
}

TEST_F(data_entry, the_record_after_ins_has_insert_off_whenever_the_bios_toggles_it) {
    // The grey Ins key pressed, and let go only after the editor has read it.
    const std::vector<uint16_t> ins_let_go_late = {raw_scan(0xE0), raw_scan(0x52), raw_scan(0xE0), raw_scan(0xD2)};
    for (const bool in_the_menu : {false, true}) {
        SCOPED_TRACE(in_the_menu ? "Fn11 after Esc" : "a typed key");
        reset();
        open_holding(typed("abcde"));
        start_entry();
        keys({down, down});
        keys(ins_let_go_late);
        if (in_the_menu)
            keys({escape, key_of('f')});
        else
            keys({key_of('x')});
        run_editor();
        EXPECT_EQ(slot(2)[0], 'K');
        // With Insert still on, byte 1 would hold 80h. The flag must be off by the time the next
        // record is made, whether that is a typed key or the menu's F11.
        EXPECT_EQ(slot(2)[1], 0) << "the flags hold Insert off";
        // A typed character is found in byte 3, whereas F11 has no character and shows in byte 4
        // by its scan code.
        EXPECT_EQ(slot(2)[in_the_menu ? 4 : 3], in_the_menu ? 0x85 : 'x');
        EXPECT_EQ(slot(3)[3], 'c') << "the Ins opened line 3";
        EXPECT_EQ(platform::peek8(platform::bios_data::shift_flags) & 0x80, 0);
    }
}

TEST_F(data_entry, ins_in_the_left_column_of_dual_mode_moves_the_right_column_too) {
    write_host("DUAL.QXD", script_bytes("dual", 1, typed("abcdefghijklmno")));
    keys({key_of('f'), key_of('o')});
    type("dual");
    keys({enter, escape, key_of('d'), key_of('s'), key_of('d'), escape, key_of('e'), down, down, 0x5200});
    run_editor();
    EXPECT_EQ(data_window.dual, 1);
    EXPECT_EQ(line_cells(9), padded("3: "));
    EXPECT_EQ(line_cells(7, 25), padded("11:j"));
    EXPECT_EQ(line_cells(12, 25), padded("16:o"));
    EXPECT_EQ(line_cells(13, 25), padded("17:"));
}

TEST_F(data_entry, the_last_line_takes_only_the_entries_of_the_menu_and_the_popup) {
    // Line 2028 on top, then down to line 2048 and beyond.
    const std::vector<uint16_t> to_last_line = [] {
        std::vector<uint16_t> k = {key_of('p'), key_of('g'), key_of('2'), key_of('0'),
                                   key_of('2'), key_of('8'), escape,      key_of('e')};
        k.insert(k.end(), 25, down);
        return k;
    }();
    suspended_after_one_key();
    keys(to_last_line);
    // One character key and one function key, since both kinds must be refused here.
    keys({key_of('a'), 0x3B00});
    run_editor();
    EXPECT_EQ(data_window.line, slot_count);
    EXPECT_TRUE(is_empty(work_area.slots[slot_count - 1])) << "typed keys are ignored on the last line";

    reset();
    suspended_after_one_key();
    keys(to_last_line);
    // Escape leaves entry first, so the letter goes to the popup and is not a typed key. The same
    // record that typing cannot make is accepted this way.
    keys({escape, key_of('p'), key_of('c')});
    run_editor();
    EXPECT_EQ(slot(slot_count - 1), (bytes{'S', 0, 0, 2, 0, 0, 0, 0}));
    // There is no line after this one, so the current line does not move on as it does elsewhere.
    EXPECT_EQ(data_window.line, slot_count);

    reset();
    suspended_after_one_key();
    keys(to_last_line);
    keys({escape, key_of('n')});
    run_editor();
    EXPECT_EQ(slot(slot_count - 1), (bytes{'K', 0, 0, 0, 0x86, 0, 0, 0}));
    EXPECT_EQ(data_window.line, slot_count);
}

TEST_F(data_entry, reset_and_all_keys_while_entry_is_suspended) {
    suspended_after_one_key();
    // Entry is suspended, so 'a' is a menu letter that switches All-Keys on, and no record is made
    // of it.
    keys({key_of('a')});
    run_editor();
    EXPECT_EQ(entry.all_keys, 1);
    EXPECT_EQ(row_text(5, 19, 13), "All Keys Mode");

    reset();
    suspended_after_one_key();
    // The same letter, in either case, switches the mode off again and its text disappears from
    // the screen.
    keys({key_of('a'), key_of('A')});
    run_editor();
    EXPECT_EQ(entry.all_keys, 0);
    EXPECT_EQ(row_text(5, 19, 13), std::string(13, ' '));

    reset();
    suspended_after_one_key();
    // Reset asks first. With 'n' the one record stays and entry still counts as started.
    keys({key_of('r'), key_of('n')});
    run_editor();
    EXPECT_EQ(first_free_slot(), 1);
    EXPECT_EQ(entry.started, 1);

    reset();
    suspended_after_one_key();
    // With 'y' the records go, and so do the two flags, so the next start builds the window anew.
    keys({key_of('r'), key_of('y')});
    run_editor();
    EXPECT_EQ(first_free_slot(), 0);
    EXPECT_EQ(entry.started, 0);
    EXPECT_EQ(entry.window_built, 0);

    reset();
    suspended_after_one_key();
    keys({key_of('r'), key_of('y'), key_of('e'), key_of('q')});
    run_editor();
    EXPECT_EQ(slot(0)[3], 'q') << "entry starts afresh on line 1";
    EXPECT_EQ(data_window.line, 2);
}

TEST_F(data_entry, setup_changes_the_mode_and_keeps_every_record) {
    // No script open: the merged records are nowhere else but here.
    const bytes merged = script_bytes("merged", 1, typed("abc"));
    for (const uint16_t mode : {key_of('s'), key_of('d')}) {
        // The low byte of a key word is its character, so the trace names the round 's' or 'd'.
        SCOPED_TRACE(char(mode));
        reset();
        write_host("M.QXD", merged);
        keys({key_of('f'), key_of('m')});
        type("m");
        // The file is merged with no script open, then Setup picks Single or Dual. A mode change
        // that cleared the work area could not load the records again.
        keys({enter, escape, key_of('d'), key_of('s'), mode, escape});
        run_editor();
        EXPECT_EQ(open_script.is_open, 0);
        EXPECT_EQ(first_free_slot(), 3);
        EXPECT_EQ(slot(2)[3], 'c');
        // Nor may Setup write the records back to the file they were merged from.
        EXPECT_EQ(read_host("M.QXD"), merged) << "byte for byte as before";
    }
}

TEST_F(data_entry, setup_while_entry_is_suspended_shows_the_line_entry_writes_to) {
    const auto abc_then_setup = [this] {
        start_entry();
        type("abc");
        keys({escape, key_of('s'), key_of('s'), escape});
    };
    abc_then_setup();
    run_editor();
    EXPECT_EQ(data_window.line, 1);
    // Rows 7 to 16 are the ten lines of the window. Exactly one may be highlighted, so a second
    // mark left from before Setup would fail.
    for (int row = 7; row <= 16; ++row)
        EXPECT_EQ(attribute_at(row, 4), row == 7 ? display.highlight : 0x07) << "row " << row;
    EXPECT_EQ(line_cells(7), padded("1:a"));

    reset();
    abc_then_setup();
    keys({key_of('f')});
    run_editor();
    EXPECT_EQ(slot(0), (bytes{'K', 0, 0, 0, 0x85, 0, 0, 0}));
    EXPECT_EQ(line_cells(7), padded("1:F11"));
    for (int row = 7; row <= 16; ++row)
        EXPECT_EQ(attribute_at(row, 4), row == 8 ? display.highlight : 0x07) << "row " << row;
}

TEST_F(data_entry, a_script_typed_into_a_new_file_is_saved_as_the_player_reads_it) {
    keys({key_of('f'), key_of('o')});
    type("new");
    keys({enter, escape, key_of('d'), key_of('e')});
    type("dir");
    // Enter is recorded as the fourth key. The popup adds Delay and Capture, entry resumes for
    // 'x', and two Escapes lead back to the main bar. File, Close and Enter write the script, and
    // 'x', 'y' at the end quit the editor.
    keys({enter, escape, key_of('p'), key_of('d'), key_of('c'), escape, key_of('e'), key_of('x'), escape, escape,
          key_of('f'), key_of('c'), enter, escape, key_of('x'), key_of('y')});
    // The keys end with quitting, so the result is checked here too.
    EXPECT_TRUE(run_editor());
    // Byte 6 tells the two ways of entry apart: 5 for a typed key, 0 for a record from the popup.
    std::vector<script::script_record> expected = {
        {{'K', 0, 0, 'd', 0x20, 0, 5, 0}},  {{'K', 0, 0, 'i', 0x17, 0, 5, 0}}, {{'K', 0, 0, 'r', 0x13, 0, 5, 0}},
        {{'K', 0, 0, 0x0D, 0x1C, 0, 5, 0}}, {{'D', 0, 0, 3, 0, 0, 0, 0}},      {{'S', 0, 0, 2, 0, 0, 0, 0}},
        {{'K', 0, 0, 'x', 0x2D, 0, 5, 0}},
    };
    // The header of a new script: all zero but for the revision Close sets.
    bytes file(256, 0);
    file[254] = 1;
    for (const auto& r : expected) file.insert(file.end(), r.bytes, r.bytes + 8);
    const bytes end_record = {'Z', 0, 0, 0, 0, 0, 0, 0};
    // The end record follows the seven others, which makes 256 + 7 * 8 + 8 = 320 bytes. The whole
    // file is compared, so a stray byte anywhere would fail.
    file.insert(file.end(), end_record.begin(), end_record.end());
    EXPECT_EQ(read_host("NEW.QXD"), file);
}

}  // namespace
