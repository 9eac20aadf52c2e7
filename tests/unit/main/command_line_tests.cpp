// The command line: its words, the program's path, the one word's file and directory, and the playback it starts.
#include "vellimar/main/command_line.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/dos_files.h"
#include "platform/bios_data_area.h"
#include "platform/pc.h"
#include "platform/sim/machine.h"
#include "vellimar/engine/player.h"
#include "vellimar/engine/settings.h"
#include "vellimar/frontend/directory_line.h"
#include "vellimar/frontend/hot_key_settings.h"
#include "vellimar/kernel/dos_services.h"
#include "vellimar/kernel/hooks.h"
#include "vellimar/kernel/tasks.h"
#include "vellimar/kernel/timed_event.h"
#include "vellimar/screen/screen.h"

namespace {

using platform::sim::pc;
namespace fs = std::filesystem;

TEST(command_line, words_are_split_at_blanks_and_counted_with_the_path) {
    struct words_case {
        const char* tail;
        uint16_t count;
        const char* first;
    };
    const words_case words_case_table[] = {
        {"", 1, nullptr},
        {"   ", 1, nullptr},
        {" demo.qxd", 2, "demo.qxd"},
        {"demo  ", 2, "demo"},
        {" a b", 3, "a"},
        {" 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22", 21, "1"},
    };
    pc().reset();
    for (const words_case& c : words_case_table) {
        char tail[128];
        std::strcpy(tail, c.tail);
        startup::command_args args;
        startup::build_command_args(args, tail);
        EXPECT_EQ(args.count, c.count) << '"' << c.tail << '"';
        if (c.first) {
            EXPECT_STREQ(args.entries[1], c.first);
        }
    }
}

TEST(command_line, the_one_word_names_a_script_or_a_batch_list) {
    struct name_case {
        const char* word;
        startup::command_file kind;
        const char* name;
    };
    const name_case name_case_table[] = {
        {"demo.qxd", startup::command_file::script, "DEMO.QXD"},
        {"demo", startup::command_file::script, "DEMO.QXD"},
        {"suite.lst", startup::command_file::batch_list, "SUITE.LST"},
        {"suite.qxb", startup::command_file::batch_list, "SUITE.QXB"},
        {"c:\\tests\\Login.Qxd", startup::command_file::script, "C:\\TESTS\\LOGIN.QXD"},
        {"..\\x.lst", startup::command_file::batch_list, "..\\X.LST"},
        {"x.", startup::command_file::batch_list, "X."},
    };
    for (const name_case& c : name_case_table) {
        char name[80];
        EXPECT_EQ(startup::name_command_file(c.word, name, sizeof name), c.kind) << c.word;
        EXPECT_STREQ(name, c.name);
    }
    char name[80];
    const std::string longest(75, 'A'), too_long(76, 'A'), far_too_long(200, 'A');
    EXPECT_EQ(startup::name_command_file(longest.c_str(), name, sizeof name), startup::command_file::script);
    EXPECT_EQ(std::string(name), longest + ".QXD");
    EXPECT_EQ(startup::name_command_file(too_long.c_str(), name, sizeof name), startup::command_file::unusable);
    EXPECT_EQ(startup::name_command_file(far_too_long.c_str(), name, sizeof name), startup::command_file::unusable);
}

void write_environment(const std::string& strings, const std::string& path) {
    // The strings passed in bring their own closing zero, so the first zero here is the empty
    // string that ends the list. The bytes 1 and 0 are the word DOS puts before the path. The
    // explicit length of 3 keeps the zeros, at which a plain literal would end.
    const std::string block = strings + std::string("\0\x01\0", 3) + path + std::string(1, '\0');
    for (size_t i = 0; i < block.size(); ++i)
        platform::poke8({uint16_t(i), platform::environment_segment()}, uint8_t(block[i]));
}

TEST(command_line, the_program_path_is_read_from_behind_the_environment_when_it_fits) {
    pc().reset();
    char path[startup::program_path_capacity];
    write_environment(std::string("COMSPEC=C:\\COMMAND.COM\0PATH=C:\\\0", 32), "C:\\VELLIMAR.EXE");
    EXPECT_TRUE(startup::read_program_path(path));
    EXPECT_STREQ(path, "C:\\VELLIMAR.EXE");

    const std::string longest = "C:\\" + std::string(56, 'D') + "\\V.EXE";  // 65 characters
    write_environment(std::string("A=1\0", 4), longest);
    EXPECT_TRUE(startup::read_program_path(path));
    EXPECT_EQ(std::string(path), longest);
    write_environment(std::string("A=1\0", 4), longest + "X");
    EXPECT_FALSE(startup::read_program_path(path)) << "a path of 66 characters does not fit";
    EXPECT_STREQ(path, "");
}

class command_line_playback : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so the pattern has to be an array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/command_line_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        pc().reset(root_);
        // Tasks and the timed event are cleared along with the machine, so that a check for an
        // installed task or an armed event sees only what the running test started.
        kernel::reset_tasks();
        kernel::reset_timed_event();
    }
    void TearDown() override { fs::remove_all(root_); }
    fs::path root_;
};

TEST_F(command_line_playback, the_directory_is_noted_without_a_closing_backslash) {
    char noted[80];
    frontend::note_current_directory(noted, sizeof noted);
    EXPECT_STREQ(noted, "C:");
    fs::create_directory(root_ / "SCRIPTS");
    files::change_directory("\\SCRIPTS");
    frontend::note_current_directory(noted, sizeof noted);
    EXPECT_STREQ(noted, "C:\\SCRIPTS");
}

TEST_F(command_line_playback, one_word_prepares_the_script_installs_the_timer_task_and_arms_8_ticks) {
    std::ofstream(root_ / "DEMO.QXD", std::ios::binary) << std::string(256, '\0');
    engine::batch_mode = 1;
    engine::debug_flash = true;
    EXPECT_EQ(startup::play_from_command_line("demo"), 0);
    EXPECT_STREQ(engine::file_name, "DEMO.QXD");
    EXPECT_STREQ(engine::noted_directory, "C:");
    EXPECT_EQ(engine::batch_mode, 0);
    EXPECT_FALSE(engine::debug_flash);
    EXPECT_EQ(engine::menu_mode, engine::operation_mode::playback);
    EXPECT_TRUE(kernel::task_installed(kernel::task_kind::timer));
    EXPECT_TRUE(kernel::task_installed(kernel::task_kind::hot_key));
    const kernel::event_state event = kernel::read_event_state();
    EXPECT_EQ(event.event_armed, 1);
    EXPECT_EQ(event.event_target, 8u);
    // The header's revision is 0: refused, and the first activation unloads.
    EXPECT_TRUE(engine::finished);
    std::ifstream log(root_ / "DEMO.LOG", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(log), {}),
              "File DEMO.QXD is not compatible with this revision\r\n");
}

std::vector<uint16_t> screen_cells() {
    std::vector<uint16_t> cells;
    for (uint16_t i = 0; i < 80 * 25; ++i)
        cells.push_back(platform::peek16({uint16_t(i * 2), platform::sim::colour_video_segment}));
    return cells;
}

TEST_F(command_line_playback, one_word_covers_the_screen_while_it_starts_and_hands_over_the_menus_screen) {
    std::ofstream(root_ / "DEMO.QXD", std::ios::binary) << std::string(256, '\0');
    // What the shell left: text in another attribute, the cursor in mid-screen
    // and in another shape.
    for (uint16_t i = 0; i < 80 * 25; ++i)
        platform::poke16({uint16_t(i * 2), platform::sim::colour_video_segment}, 0x1E41);
    platform::biosregs r;
    platform::initregs(r);
    r.ah = 0x02;  // INT 10h AH=02h: cursor to column 5, row 7
    r.dx = 0x0705;
    platform::intcall(0x10, r, r);
    r.ah = 0x01;  // INT 10h AH=01h: cursor shape
    r.cx = 0x0007;
    platform::intcall(0x10, r, r);
    screen::read_video_state();
    screen::display_state.startup_cursor = 0x0607;
    // The start action opens the script with the screen covered.
    std::vector<uint16_t> at_open;
    const platform::far_ptr dos = platform::get_vector(0x21);
    platform::set_vector(0x21, pc().install_code([&](platform::biosregs& call) {
        if (call.ah == 0x3D && at_open.empty()) at_open = screen_cells();
        pc().call_far(dos, call);
    }));
    EXPECT_EQ(startup::play_from_command_line("demo"), 0);
    EXPECT_EQ(at_open, std::vector<uint16_t>(80 * 25, 0x7020));
    EXPECT_EQ(screen_cells(), std::vector<uint16_t>(80 * 25, 0x0720));
    EXPECT_EQ(platform::peek16(platform::bios_data::cursor_position(0)), 0) << "the cursor at column 0, row 0";
    EXPECT_EQ(platform::peek16(platform::bios_data::cursor_shape), 0x0607) << "in the start-up shape";
}

// Row 0 of the simulated screen as text.
std::string screen_row_text() {
    std::string text;
    // A cell of the text screen is two bytes, the character first and its attribute second, so
    // column 5 is read at offset 10.
    for (uint16_t column = 0; column < 80; ++column)
        text += char(platform::peek8({uint16_t(column * 2), platform::sim::colour_video_segment}));
    return text;
}

TEST_F(command_line_playback, patterns_bare_dots_and_devices_are_refused_with_a_message_and_touch_no_file) {
    const struct {
        const char* word;
        const char* message;
    } refusal_table[] = {
        {"*.qxd", "Wild cards are not allowed."},
        {"*", "Wild cards are not allowed."},
        {"demo?.qxb", "Wild cards are not allowed."},
        {"x.qxdx", "File name needs a three-letter extension."},
        {"sub\\", "File name needs a three-letter extension."},
        {".qxb", "File name is empty."},
        {"c:\\tests\\.lst", "File name is empty."},
        {"con", "A device cannot be played."},
        {"NUL.QXB", "A device cannot be played."},
        {"lpt1.qxd", "A device cannot be played."},
        {"clock$", "A device cannot be played."},
        {"c:\\com2.lst", "A device cannot be played."},
    };
    for (const auto& c : refusal_table) {
        pc().reset(root_);
        kernel::reset_tasks();
        EXPECT_EQ(startup::play_from_command_line(c.word), 1) << c.word;
        EXPECT_EQ(screen_row_text().rfind(c.message, 0), 0u) << c.word << ": " << screen_row_text();
        EXPECT_FALSE(kernel::task_installed(kernel::task_kind::timer)) << c.word;
        EXPECT_TRUE(fs::is_empty(root_)) << c.word << " created a file";
    }
}

TEST_F(command_line_playback, a_dotted_name_without_qxd_is_played_as_a_batch_list_whatever_its_extension) {
    // The list's log replaces its extension, however long.
    const struct {
        const char* word;
        const char* list;
        const char* log;
    } list_table[] = {
        {"suite.lst", "SUITE.LST", "SUITE.LOG"},
        {"nightly.bl", "NIGHTLY.BL", "NIGHTLY.LOG"},
        {"n.b", "N.B", "N.LOG"},
    };
    for (const auto& c : list_table) {
        SCOPED_TRACE(c.word);
        pc().reset(root_);
        kernel::reset_tasks();
        fs::remove_all(root_);
        fs::create_directories(root_);
        std::ofstream(root_ / c.list, std::ios::binary) << "";
        EXPECT_EQ(startup::play_from_command_line(c.word), 0);
        EXPECT_EQ(engine::batch_mode, 1);
        std::ifstream log(root_ / c.log, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(log), {}),
                  std::string("\r\nTesting completed: ") + c.list + ".\r\n");
    }
}

TEST_F(command_line_playback, what_the_menus_chose_starts_as_the_command_word_does_with_the_hot_key_loaded) {
    std::ofstream(root_ / "DEMO.QXD", std::ios::binary) << std::string(256, '\0');
    std::ofstream(root_ / "HOTKEY.DAT", std::ios::binary) << "A-Q";
    frontend::load_hot_key();
    // As the pick dialog leaves them for Data File Playback at Half Speed.
    std::strcpy(engine::file_name, "DEMO.QXD");
    engine::menu_mode = engine::operation_mode::playback;
    engine::batch_mode = 0;
    engine::debug_flash = false;
    engine::playback_speed = engine::speed::half;
    EXPECT_EQ(startup::play_from_menus(), 0);
    EXPECT_STREQ(engine::noted_directory, "C:");
    EXPECT_EQ(engine::playback_speed, engine::speed::half);
    EXPECT_TRUE(kernel::task_installed(kernel::task_kind::timer));
    EXPECT_TRUE(kernel::task_installed(kernel::task_kind::hot_key));
    // The scan table holds the loaded hot key, Alt+Q: make code 10h with Alt.
    EXPECT_EQ(kernel::read_scan_entry(0x10) & 0x0F, 0x08);
    EXPECT_EQ(kernel::read_scan_entry(0x14), 0xFF);
    engine::playback_speed = engine::speed::same;

    pc().reset(root_);
    kernel::reset_tasks();
    std::strcpy(engine::file_name, "*.qxd");
    EXPECT_EQ(startup::play_from_menus(), 1);
    EXPECT_EQ(screen_row_text().rfind("Wild cards are not allowed.", 0), 0u) << screen_row_text();
    EXPECT_FALSE(kernel::task_installed(kernel::task_kind::timer));
}

}  // namespace
