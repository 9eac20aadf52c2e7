// The File menu's actions on screen: the name prompt, Open, Merge, Close, Header, List, Delete, Directory and Auto
// Save.
#include "qxdedit/file_actions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "platform/sim/machine.h"
#include "qxdedit/data_entry.h"
#include "qxdedit/display_modes.h"
#include "qxdedit/menus.h"
#include "qxdedit/print_listing.h"
#include "qxdedit/screen_io.h"
#include "qxdedit/work_area.h"
#include "tests/unit/qxdedit/editor_fixture.h"

using namespace qxdedit;
using namespace qxdedit_test;
namespace fs = std::filesystem;
using platform::sim::pc;

namespace {

using bytes = std::vector<uint8_t>;

// One minute of BIOS ticks, and a little more so that the minute has turned.
constexpr uint32_t ticks_per_minute = 1093;

// Calls the File menu's actions directly, without the menu loop. An action runs to its end inside
// the call and takes its keys from the queue, so a test queues the name, Enter and the answers to
// later questions beforehand. An action that asks for more throws keys_used_up, and keys_left()
// shows whether it asked for fewer.
class file_actions : public editor_fixture {
protected:
    // The prompt as the menu writes it into an item box at row 4.
    void prompt(const char* text, uint8_t column) {
        // The actions find the prompt through menu.prompt_column, so text and column must be set
        // together. The name follows one cell after the prompt: 26 characters from column 4 end at
        // 29, and the name starts at 31.
        put_chars(4, column, text);
        menu.prompt_column = column;
    }
    // Reads the simulated DOS clock. The auto save test moves it 50 ticks between calls, under
    // three seconds, so that no minute is stepped over.
    static uint8_t minutes() {
        platform::biosregs r;
        platform::initregs(r);
        r.ah = 0x2C;  // INT 21h AH=2Ch: time, minutes in CL
        platform::intcall(0x21, r, r);
        return r.cl;
    }
    // `after`: the keys that the open's warning, if any, takes.
    void open(const char* base, std::initializer_list<uint16_t> after = {}) {
        prompt("Enter File to Open:<enter>", 4);
        type(base);
        keys({enter});
        keys(after);
        open_file();
    }
};

TEST_F(file_actions, the_name_prompt_takes_eight_name_characters) {
    struct {
        const char* what;
        std::vector<uint16_t> keys;
        const char* name;  // nullptr: cancelled
        size_t beeps;
    } cases[] = {
        {"a name and Enter", {key_of('d'), key_of('_'), key_of('9'), enter}, "d_9", 0},
        {"a ninth character ends it",
         {key_of('a'), key_of('b'), key_of('c'), key_of('d'), key_of('e'), key_of('f'), key_of('g'), key_of('h'),
          key_of('i')},
         "abcdefgh",
         0},
        {"Backspace", {key_of('a'), key_of('b'), backspace, key_of('c'), enter}, "ac", 0},
        {"Enter alone", {enter}, nullptr, 0},
        {"Esc", {key_of('a'), escape}, nullptr, 0},
        {"Up", {key_of('a'), up}, nullptr, 0},
        {"other keys beep", {key_of('.'), key_of(' '), down, key_of('*'), enter}, "*", 3},
        {"an extension", {key_of('g'), key_of('.'), key_of('q'), key_of('x'), key_of('d'), enter}, "g.qxd", 0},
        {"eight and an extension",
         {key_of('a'), key_of('b'), key_of('c'), key_of('d'), key_of('e'), key_of('f'), key_of('g'), key_of('h'),
          key_of('.'), key_of('q'), key_of('x'), key_of('d'), enter},
         "abcdefgh.qxd",
         0},
        {"a fourth extension character ends it",
         {key_of('g'), key_of('.'), key_of('a'), key_of('b'), key_of('c'), key_of('d')},
         "g.abc",
         0},
        {"a second dot beeps", {key_of('g'), key_of('.'), key_of('.'), key_of('q'), enter}, "g.q", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        // Queued after reset(), which empties the queue.
        for (uint16_t k : c.keys) keys({k});
        const uint16_t length = get_name_of_file(4, 31);
        // The key that ends an entry by overflow is taken and dropped: the ninth letter i is
        // neither in the name nor left in the queue.
        EXPECT_EQ(keys_left(), 0u);
        EXPECT_EQ(beeps(), c.beeps);
        if (c.name) {
            // Built from the returned length, which is 0 for a cancelled entry, so the check does
            // not rely on a terminator in file_fields.name.
            EXPECT_EQ(std::string(file_fields.name, length), c.name);
            EXPECT_EQ(row_text(4, 31, length), c.name);
            EXPECT_EQ(attribute_at(4, 31), 0x07);
        } else {
            EXPECT_EQ(length, 0);
        }
    }
}

TEST_F(file_actions, open_binds_the_work_area_and_refuses_a_second_open) {
    write_host("DEMO.QXD", script_bytes("the demo", 1, typed("abc")));
    data_window.line = 7;
    entry.window_built = 1;
    open("demo");
    EXPECT_EQ(open_script.is_open, 1);
    EXPECT_STREQ(open_script.name, "demo.qxd");
    EXPECT_EQ(work_area.slots[2].bytes[3], 'c');
    EXPECT_EQ(data_window.line, 1);
    EXPECT_EQ(entry.window_built, 0);
    // The box still says None! although the script is open by now: it is not redrawn after the
    // name is entered.
    EXPECT_EQ(row_text(6, 5, 18), "Opened File: None!");
    EXPECT_EQ(attribute_at(4, 29), 0x7F) << "the prompt is highlighted up to its >";
    EXPECT_EQ(row_text(4, 31, 4), "demo");

    write_host("OTHER.QXD", script_bytes("other", 1, typed("x")));
    // Refusing a second open asks for no name but still waits for one key.
    keys({escape});
    prompt("Enter File to Open:<enter>", 4);
    open_file();
    EXPECT_EQ(row_text(5, 5, 37), "File: demo.qxd is Opened! Close First");
    EXPECT_EQ(beeps(), 1u);
    EXPECT_STREQ(open_script.name, "demo.qxd");
}

TEST_F(file_actions, a_refused_open_warns_and_changes_nothing) {
    // Longer than the 256-byte header, so the refusal rests on the content and not on the length.
    write_host("TEXT.QXD", std::vector<uint8_t>(300, 'T'));
    // A marker record: it must still be in slot 0 after the refusal, which shows that the work
    // area was not cleared or loaded.
    work_area.slots[0] = key(key_of('k'));
    // Text where the warning box will lie, to prove that the box puts back what it covered.
    put_chars(10, 12, "under the warning");
    const std::string before = row_text(10, 10, 60);
    open("text", {key_of(' ')});
    EXPECT_EQ(open_script.is_open, 0);
    EXPECT_EQ(work_area.slots[0].bytes[3], 'k');
    EXPECT_EQ(beeps(), 1u);
    EXPECT_EQ(keys_left(), 0u);
    // The warning is gone again and the box is as it was.
    EXPECT_EQ(row_text(10, 10, 60), before);
}

TEST_F(file_actions, merge_and_close_write_the_merged_script_and_keep_its_name) {
    write_host("BASE.QXD", script_bytes("base", 0, typed("ab")));
    write_host("MORE.QXD", script_bytes("more", 1, typed("cd")));
    open("base");
    prompt("Enter File to Merge:<enter>", 24);
    type("more");
    keys({enter});
    merge_file();
    // Merged records follow the ones already there: a and b hold slots 0 and 1, so c and d take 2
    // and 3.
    EXPECT_EQ(work_area.slots[3].bytes[3], 'd');
    EXPECT_EQ(open_script.is_open, 1);

    prompt("Enter File to Close:<enter>", 30);
    keys({key_of('n')});
    close_file();
    EXPECT_EQ(row_text(4, 58, 8), "base.qxd");
    EXPECT_EQ(open_script.is_open, 1) << "only Enter closes";
    keys({enter});
    close_file();
    EXPECT_EQ(open_script.is_open, 0);
    // The name survives the close, so is_open and not an empty name tells whether a script is
    // open.
    EXPECT_STREQ(open_script.name, "base.qxd");
    // The script went in with revision 0 and comes out of Close with 1. The tests below show that
    // one already at 1 stays at 1.
    EXPECT_EQ(read_host("BASE.QXD"), script_bytes("base", 1, typed("abcd")));

    keys({enter});
    close_file();
    EXPECT_EQ(row_text(4, 58, 9), "None Open");
}

TEST_F(file_actions, a_close_that_cannot_write_offers_another_name_or_closing_unsaved) {
    const bytes keep = script_bytes("keep", 1, typed("ab"));
    write_host("KEEP.QXD", keep);
    open("keep");
    work_area.slots[2] = key(key_of('c'));
    // Reading is still allowed but writing is not, which makes the save inside close_file fail.
    fs::permissions(root() / "KEEP.QXD", fs::perms::owner_read);
    // Enter confirms the close and the space dismisses the warning about the failed write. `after`
    // then answers what follows: another name, or Esc and Y or N to the question about closing
    // unsaved.
    const auto close = [this](const std::vector<uint16_t>& after) {
        prompt("Enter File to Close:<enter>", 30);
        keys({enter, key_of(' ')});
        keys(after);
        close_file();
        EXPECT_EQ(keys_left(), 0u);
    };

    // Esc at the other name, then N: the script stays open, so that Exit still warns.
    close({escape, key_of('n')});
    EXPECT_EQ(open_script.is_open, 1);
    EXPECT_STREQ(open_script.name, "keep.qxd");
    EXPECT_EQ(beeps(), 1u);

    // A name with a wild card is refused too, then another name saves.
    close({key_of('*'), enter, key_of(' '), key_of('o'), key_of('t'), key_of('h'), key_of('e'), key_of('r'), enter});
    EXPECT_EQ(open_script.is_open, 0);
    // Saving under another name also renames the open script, while the description and the
    // revision go over unchanged.
    EXPECT_STREQ(open_script.name, "other.qxd");
    EXPECT_EQ(read_host("OTHER.QXD"), script_bytes("keep", 1, typed("abc")));
    // The host's file system would accept a file of this name, so its absence has to be checked.
    EXPECT_FALSE(fs::exists(root() / "*.QXD"));

    // Closing without saving once the tester says Y; the work area stays.
    open("keep");
    work_area.slots[2] = key(key_of('d'));
    close({escape, key_of('y')});
    EXPECT_EQ(open_script.is_open, 0);
    EXPECT_EQ(work_area.slots[2].bytes[3], 'd');
    EXPECT_EQ(read_host("KEEP.QXD"), keep) << "byte for byte as before";
    EXPECT_EQ(row_text(10, 10, 60), std::string(60, ' ')) << "no box is left on the screen";
}

TEST_F(file_actions, an_open_script_is_saved_where_it_was_opened_whatever_the_directory) {
    fs::create_directory(root() / "SUBA");
    fs::create_directory(root() / "SUBB");
    write_host("SUBA/DEMO.QXD", script_bytes("in a", 1, typed("ab")));
    // Both directories hold a DEMO.QXD, with different contents. A save that went by the bare name
    // in the current directory would land in this one and show up as changed bytes.
    const bytes in_b = script_bytes("in b", 1, typed("zz"));
    write_host("SUBB/DEMO.QXD", in_b);
    const auto change_to = [this](const char* directory) {
        type(directory);
        keys({enter});
        EXPECT_EQ(directory_file(), 0);
    };
    change_to("suba");
    open("demo");
    work_area.slots[2] = key(key_of('c'));
    // The leading backslash is needed because the current directory is SUBA by now.
    change_to("\\subb");
    // Saves at once, with no clock involved, while the current directory is SUBB.
    auto_file();
    EXPECT_EQ(read_host("SUBA/DEMO.QXD"), script_bytes("in a", 1, typed("abc")));
    work_area.slots[3] = key(key_of('d'));
    prompt("Enter File to Close:<enter>", 30);
    keys({enter});
    close_file();
    EXPECT_EQ(open_script.is_open, 0);
    EXPECT_EQ(read_host("SUBA/DEMO.QXD"), script_bytes("in a", 1, typed("abcd")));
    EXPECT_EQ(read_host("SUBB/DEMO.QXD"), in_b) << "the other directory's script is left byte for byte";
    // One entry means that saving left no extra file here either.
    EXPECT_EQ(std::distance(fs::directory_iterator(root() / "SUBB"), {}), 1);
}

TEST_F(file_actions, names_that_name_no_script_file_are_refused_with_a_message) {
    const bytes text(50, 't');
    // Fifty bytes are too few for the 256-byte header.
    write_host("SHORT.QXD", text);
    struct {
        const char* typed;
        const char* message;  // nullptr: opened
        const char* created;  // the file Open leaves, or nullptr
    } cases[] = {
        {"*", "* holds a wild card: name one file", nullptr},
        {"a*b", "a*b holds a wild card: name one file", nullptr},
        {"greet.txt", "greet.txt: a script's name ends in .qxd", nullptr},
        {"nul", "nul.qxd is a device, not a file", nullptr},
        {"short", "short.qxd is not a script", nullptr},
        {"greet.qxd", nullptr, "GREET.QXD"},
        {"GREET2.QXD", nullptr, "GREET2.QXD"},
    };
    // reset() gives a fresh machine over the same folder, so files made by one case would still be
    // there in the next and spoil the comparison of names.
    const auto clean_folder = [this] {
        for (const auto& e : fs::directory_iterator(root())) fs::remove_all(e.path());
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        reset();
        clean_folder();
        write_host("SHORT.QXD", text);
        work_area.slots[0] = key(key_of('k'));
        // The space for the warning is queued just for the refused names. Queued for an accepted
        // one it would be left over, and missing for a refused one it would end in keys_used_up.
        open(c.typed, c.message ? std::initializer_list<uint16_t>{key_of(' ')} : std::initializer_list<uint16_t>{});
        EXPECT_EQ(keys_left(), 0u);
        std::vector<std::string> files;
        for (const auto& e : fs::directory_iterator(root())) files.push_back(e.path().filename().string());
        std::sort(files.begin(), files.end());
        if (c.message) {
            EXPECT_EQ(open_script.is_open, 0);
            EXPECT_EQ(work_area.slots[0].bytes[3], 'k');
            EXPECT_EQ(beeps(), 1u);
            EXPECT_EQ(files, std::vector<std::string>{"SHORT.QXD"});
        } else {
            EXPECT_EQ(open_script.is_open, 1);
            const std::string typed = c.typed;
            // The part before the dot keeps the case it was typed in and the extension comes out
            // in small letters: GREET2.QXD becomes GREET2.qxd. The file on disk has a name in
            // capitals.
            EXPECT_EQ(open_script.name, typed.substr(0, typed.find('.')) + ".qxd");
            EXPECT_EQ(files, (std::vector<std::string>{c.created, "SHORT.QXD"}));
        }
        EXPECT_EQ(read_host("SHORT.QXD"), text) << "byte for byte as before";
    }
    // The messages themselves, as the warning box shows them.
    reset();
    // No key is queued to dismiss the warning. The wait throws while the box is still up, and the
    // catch below lets the test read the message from the screen.
    keys({key_of('*'), enter});
    prompt("Enter File to Open:<enter>", 4);
    try {
        open_file();
    } catch (const keys_used_up&) {}
    EXPECT_EQ(row_text(10, 12, 34), "* holds a wild card: name one file");

    // Merge and Print refuse the same names.
    for (auto action : {merge_file, +[] {
                            // Wrapped to give Print the signature of merge_file. The plus turns
                            // the lambda into a plain function pointer, since the elements of the
                            // list must have one type.
                            print();
                            return uint16_t(0);
                        }}) {
        reset();
        clean_folder();
        work_area.slots[0] = key(key_of('k'));
        prompt("Enter File to Merge:<enter>", 24);
        keys({key_of('*'), enter, key_of(' ')});
        action();
        EXPECT_EQ(keys_left(), 0u);
        EXPECT_EQ(beeps(), 1u);
        // The marker in slot 0 is still the only record, so nothing was merged.
        EXPECT_EQ(first_free_slot(), 1);
        EXPECT_EQ(std::distance(fs::directory_iterator(root()), {}), 0);
    }
}

TEST_F(file_actions, header_overtypes_up_to_69_positions_and_esc_empties_it) {
    script::init_header(work_area.header, "old text here");
    prompt("Enter Comments 70 characters or less: <enter>", 3);
    // Typing replaces characters in place and Backspace steps back one: N, E, W, back, w and !
    // cover the first four positions of "old text here", and the rest stays.
    type("NEW");
    keys({backspace});
    type("w!");
    keys({enter});
    header_file();
    EXPECT_EQ(std::string(reinterpret_cast<char*>(work_area.header.bytes), 13), "NEw!text here");
    EXPECT_EQ(row_text(6, 3, 6), "NEw!te");
    EXPECT_EQ(attribute_at(6, 3), 0x07);
    // Column 3 + 4 = 7 is the first cell not typed over, so column 8 still has the highlight of
    // the old text.
    EXPECT_EQ(attribute_at(6, 8), 0x7F);

    type(std::string(70, 'z'));
    header_file();
    EXPECT_EQ(keys_left(), 0u) << "the 70th character ends the entry";
    EXPECT_EQ(std::string(reinterpret_cast<char*>(work_area.header.bytes), 69), std::string(69, 'z'));
    EXPECT_EQ(work_area.header.bytes[70], 0);

    type("ab");
    keys({escape});
    header_file();
    EXPECT_EQ(work_area.header.bytes[0], 0);
    // Esc empties the description by zeroing its first byte; the b typed after it is still there.
    // Code that reads the header must stop at the terminator.
    EXPECT_EQ(work_area.header.bytes[1], 'b');
}

TEST_F(file_actions, list_shows_six_scripts_at_a_time) {
    // Seven files, one more than a page holds, each with its own size so that a row can be matched
    // to its file: G has 264 + 6 = 270 bytes.
    for (char c = 'A'; c <= 'G'; ++c)
        write_host(std::string(1, c) + ".QXD", std::vector<uint8_t>(size_t(c - 'A' + 264), 0));
    write_host("NOTME.TXT", {});
    prompt("Enter File to List:<enter>", 10);
    // The first Enter ends the name, the second leaves the full page of six and the third leaves
    // the page with G. The result is 1 for a list seen to its end and 0 after Esc or when nothing
    // matches.
    keys({key_of('*'), enter, enter, enter});
    EXPECT_EQ(directory(), 1);
    EXPECT_EQ(keys_left(), 0u);
    EXPECT_EQ(row_text(9, 37, 5), "None!");
    EXPECT_EQ(row_text(8, 12, 20), "G.QXD           270 ");
    // Row 9 showed B on the first page, so blanks here prove that the old page was cleared.
    EXPECT_EQ(row_text(9, 12, 5), "     ");
    EXPECT_EQ(beeps(), 2u);

    prompt("Enter File to List:<enter>", 10);
    keys({key_of('*'), enter, escape});
    EXPECT_EQ(directory(), 0);
    EXPECT_EQ(row_text(13, 12, 5), "F.QXD");
    EXPECT_EQ(row_text(15, 12, 26), "Press <Enter> to Continue:");

    prompt("Enter File to List:<enter>", 10);
    keys({key_of('z'), enter});
    EXPECT_EQ(directory(), 0);
    EXPECT_EQ(row_text(6, 12, 9), "No files!");
}

TEST_F(file_actions, delete_removes_the_typed_script_and_directory_changes_or_asks_again) {
    // A single byte is no valid script, yet Delete removes it: the name is enough, and .QXD is
    // added to what was typed.
    write_host("GONE.QXD", {1});
    prompt("Enter File to Delete:<enter>", 16);
    type("gone");
    keys({enter});
    delete_file();
    EXPECT_FALSE(fs::exists(root() / "GONE.QXD"));

    fs::create_directory(root() / "SUB");
    // The dot is refused with a beep, which leaves "no", a directory that does not exist. The
    // nonzero result tells the caller to ask again.
    keys({key_of('n'), key_of('o'), key_of('.'), enter});
    EXPECT_NE(directory_file(), 0) << "a failed change asks again";
    EXPECT_STREQ(file_fields.directory, "") << "and shows the directory as it was";
    EXPECT_EQ(beeps(), 1u) << "a dot cannot be typed";
    type("c:\\sub");
    keys({enter});
    EXPECT_EQ(directory_file(), 0);
    EXPECT_STREQ(file_fields.directory, "c:\\sub");
    // Opening by the bare name finds the script in SUB, so the change applies to file access and
    // not just to the field on display.
    write_host("SUB/IN.QXD", script_bytes("in", 1, typed("i")));
    open("in");
    EXPECT_EQ(work_area.slots[0].bytes[3], 'i');
    get_direct();
    EXPECT_EQ(row_text(12, 10, 26), "Current Directory:  c:\\sub");
    EXPECT_EQ(row_text(10, 10, 20), "Opened File:  in.qxd");
}

TEST_F(file_actions, auto_save_writes_every_five_minutes_while_a_script_is_open) {
    work_area.slots[0] = key(key_of('a'));
    save_time();
    pc().advance_ticks(6 * ticks_per_minute);
    compare_time();
    // A begin iterator equal to the end iterator means an empty folder.
    EXPECT_TRUE(fs::directory_iterator(root()) == fs::directory_iterator()) << "nothing is written with no script open";

    write_host("AUTO.QXD", script_bytes("auto", 0, typed("ab")));
    open("auto");
    save_time();
    struct {
        uint32_t minutes;
        // Whether the step reaches five minutes since the last save: the distances are 1, 4, 5,
        // then 4 and 5 again, because a save starts the count anew.
        bool written;
    } steps[] = {{1, false}, {3, false}, {1, true}, {4, false}, {1, true}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.minutes);
        // The mark depends on the step's length, 1 giving d, 3 giving f and 4 giving g, and goes
        // into the third slot after a and b.
        const char mark = char('c' + step.minutes);
        work_area.slots[2] = key(key_of(mark));
        const size_t beeps_before = beeps();
        pc().advance_ticks(step.minutes * ticks_per_minute);
        compare_time();
        // A save beeps once, so the difference counts the saves of this step alone.
        EXPECT_EQ(beeps() - beeps_before, step.written ? 1u : 0u);
        const auto file = read_host("AUTO.QXD");
        // Three records and the end record make 256 + 4 * 8 = 288 bytes. The mark is byte 3 of the
        // third record, at 256 + 16 + 3 = 275.
        const bool holds_the_mark = file.size() == 256 + 4 * 8 && file[256 + 16 + 3] == uint8_t(mark);
        EXPECT_EQ(holds_the_mark, step.written);
    }
    EXPECT_EQ(read_host("AUTO.QXD")[254], 0) << "an auto save leaves the revision byte alone";
    EXPECT_EQ(open_script.is_open, 1);

    // The distance is taken between minutes of the hour: from 57 to 0 it is 57.
    while (minutes() != 0) pc().advance_ticks(50);
    // Three minutes after :57 the clock shows :00, but the plain difference is 57, which is over
    // five, so a save comes early when the hour turns. It stores the current minute, 0, as the new
    // start.
    auto_save.minute = 57;
    size_t before = beeps();
    compare_time();
    EXPECT_EQ(beeps() - before, 1u);
    EXPECT_EQ(auto_save.minute, 0);
    // The opposite case near the end of the hour: from 58 to 59 the distance is 1, and nothing is
    // saved.
    auto_save.minute = 58;
    while (minutes() != 59) pc().advance_ticks(50);
    before = beeps();
    compare_time();
    EXPECT_EQ(beeps() - before, 0u);
}

}  // namespace
