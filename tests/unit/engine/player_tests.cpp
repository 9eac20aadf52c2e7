// The player: speeds, key feeding and pacing, block boundaries, record kinds, the end of a script, DOS busy.
#include "vellimar/engine/player.h"

#include <stdexcept>
#include <string>

#include "platform/bios_data_area.h"
#include "platform/pc.h"
#include "platform/sim/machine.h"
#include "tests/unit/engine/engine_fixture.h"
#include "vellimar/engine/hot_key_task.h"
#include "vellimar/engine/playback_log.h"
#include "vellimar/kernel/hooks.h"
#include "vellimar/kernel/residency.h"
#include "vellimar/kernel/resident_header.h"
#include "vellimar/kernel/tasks.h"
#include "vellimar/kernel/timed_event.h"

namespace {

using namespace engine_test;
using engine::speed;
using platform::sim::pc;
using script::make_end_record;
using script::make_key_record;

// Four and two times divide and round down but never below 1: 3 / 4 gives 1, 9 / 2 gives 4. Half
// speed doubles in 32 bits, so 0x80000001 wraps round to 2. Maximum and slow ignore the recorded
// delay and give 3 and 36.
TEST(scale_delay, each_speed_scales_as_its_table_says) {
    struct scale_case {
        speed chosen;
        uint32_t delay, scheduled;
    };
    const scale_case scale_case_table[] = {
        {speed::maximum, 0, 3},    {speed::maximum, 500, 3},      {speed::four_times, 0, 1},
        {speed::four_times, 3, 1}, {speed::four_times, 8, 2},     {speed::four_times, 40, 10},
        {speed::two_times, 0, 1},  {speed::two_times, 1, 1},      {speed::two_times, 9, 4},
        {speed::same, 0, 0},       {speed::same, 50000, 50000},   {speed::same, 0x12345678, 0x12345678},
        {speed::half, 5, 10},      {speed::half, 0x80000001u, 2}, {speed::slow, 1, 36},
        {speed::slow, 100000, 36},
    };
    for (const scale_case& c : scale_case_table)
        EXPECT_EQ(engine::scale_delay(c.chosen, c.delay), c.scheduled)
            << "speed " << int(c.chosen) << ", delay " << c.delay;
}

class player : public engine_fixture {};

// Each activation acts on one record and returns the delay of the one after it, which is the time
// until the next activation. The first record's own delay of 5 therefore never shows up as a
// return value here.
TEST_F(player, keys_are_fed_with_their_shift_flags_and_each_next_delay_is_scheduled) {
    write_script("DEMO.QXD",
                 {make_key_record(0x20, 0x01, 0x1E61, 5), make_key_record(0x00, 0x00, 0x3062, 40),
                  script::make_delay_record(100), make_key_record(0, 0, 0x2E63, 50000), make_end_record(0)});
    start("DEMO.QXD");

    EXPECT_EQ(activate(), 40u) << "the second record's delay, not the first's";
    EXPECT_EQ(platform::peek8(platform::bios_data::shift_flags), 0x20);
    EXPECT_EQ(platform::peek8(platform::bios_data::shift_flags_2), 0x01);
    EXPECT_EQ(take_key(), 0x1E61);
    EXPECT_EQ(activate(), 100u) << "a delay record's 32-bit delay";
    EXPECT_EQ(take_key(), 0x3062);
    // 50000 does not fit a signed 16-bit number; read as one it would be -15536 and the wait would
    // be wrong.
    EXPECT_EQ(activate(), 50000u) << "unsigned 16-bit delays";
    EXPECT_FALSE(key_waiting()) << "a delay record feeds nothing";
    EXPECT_EQ(activate(), 0u) << "the end record's delay";
    EXPECT_EQ(take_key(), 0x2E63);
    EXPECT_FALSE(engine::finished);
    // The end takes two activations. The first marks the script finished and asks for a retry;
    // after the second the unload request is set and no event is armed.
    EXPECT_EQ(activate(), engine::retry_delay);
    EXPECT_TRUE(engine::finished);
    activate();
    EXPECT_FALSE(event_armed()) << "nothing is scheduled after the unload request";
    EXPECT_NE(kernel::read_kernel_requests() & kernel::request_unload_bit, 0);
}

// An untaken key makes the activation return the retry delay without moving on in the script, so
// the record is acted on later and not lost.
TEST_F(player, a_key_not_yet_taken_holds_the_next_record_back) {
    write_script("DEMO.QXD", {make_key_record(0, 0, 0x1E61, 5), make_key_record(0, 0, 0x3062, 9), make_end_record(0)});
    start("DEMO.QXD");
    activate();
    EXPECT_EQ(activate(), engine::retry_delay);
    EXPECT_EQ(activate(), engine::retry_delay);
    EXPECT_EQ(take_key(), 0x1E61);
    EXPECT_FALSE(key_waiting()) << "the second key was not fed while the first waited";
    activate();
    EXPECT_EQ(take_key(), 0x3062);
}

TEST_F(player, the_first_record_of_the_second_block_is_waited_by_its_own_delay) {
    std::vector<script::script_record> records;
    // 64 records fill the first block, so the record with delay 1234 is the first of the second
    // block and its delay has to come from there.
    for (int i = 0; i < 64; ++i) records.push_back(make_key_record(0, 0, uint16_t(0x1E00 + i), 5));
    records.push_back(make_key_record(0, 0, 0x3062, 1234));
    records.push_back(make_end_record(0));
    write_script("DEMO.QXD", records);
    start("DEMO.QXD");
    std::vector<uint32_t> delays;
    // One activation for each of the 65 keys, none for the end record. delays[i] is the delay of
    // record i + 1: delays[62] belongs to record 63, the last of the first block, and delays[63]
    // to record 64, the first of the second.
    for (int i = 0; i < 65; ++i) {
        delays.push_back(activate());
        // Without this the key would still be waiting at the next activation, which would return
        // the retry delay and spoil the list.
        take_key();
    }
    EXPECT_EQ(delays[62], 5u);
    EXPECT_EQ(delays[63], 1234u) << "scheduled after the 64th record";
    EXPECT_EQ(delays[64], 0u);
}

TEST_F(player, a_script_ends_with_its_two_tones_and_unknown_kinds_with_the_error_tune) {
    script::script_record unknown{};
    // The first byte of a record is its kind, and 'X' is one the player does not know.
    unknown.bytes[0] = 'X';
    unknown.bytes[6] = 7;
    write_script("DEMO.QXD",
                 {make_key_record(0, 0, 0x1E61, 5), unknown, make_key_record(0, 0, 0x3062, 5), make_end_record(0)});
    start("DEMO.QXD");
    const std::vector<uint16_t> keys = play_to_end();
    EXPECT_EQ(keys, (std::vector<uint16_t>{0x1E61, 0x3062})) << "playback goes on after an undefined record";

    std::vector<uint32_t> frequencies;
    // Only the starts of tones count; the entries that switch the speaker off are left out.
    for (const auto& t : pc().tones())
        if (t.on) frequencies.push_back(t.frequency_hz);
    // The first five are the error tune of the unknown record, the last two the end of the script.
    // The PC's timer divides its clock by a whole number and cannot hit every pitch exactly, hence
    // the tolerance of 2 Hz below.
    const std::vector<uint32_t> expected = {1000, 1500, 2000, 1500, 1000, 2000, 1000};
    ASSERT_EQ(frequencies.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(double(frequencies[i]), double(expected[i]), 2.0);
}

// A record of zeros ends a script just as an end record does, so a file that stops early cannot
// keep the player going.
TEST_F(player, a_script_without_an_end_record_ends_at_the_zeros_behind_it) {
    write_script("DEMO.QXD", {make_key_record(0, 0, 0x1E61, 5)});
    // Half a record more: the rest reads as zeros.
    write_host("DEMO.QXD", read_host("DEMO.QXD") + std::string("K\0\0\x62", 4));
    start("DEMO.QXD");
    // The second key comes from the four bytes added: 'K' for its kind, two zero flag bytes and
    // 0x62 as the key's low byte. The high byte is past the end of the file and reads as zero,
    // which gives 0x0062.
    EXPECT_EQ(play_to_end(), (std::vector<uint16_t>{0x1E61, 0x0062}));
    EXPECT_TRUE(engine::finished);
}

TEST_F(player, a_refused_revision_logs_only_its_line_and_feeds_nothing) {
    write_host("DEMO.LOG", "an earlier run\r\n");
    // The last argument is the revision written into the script. The player refuses it during the
    // start itself, so `finished` is already set before any activation.
    write_script("DEMO.QXD", {make_key_record(0, 0, 0x1E61, 5), make_end_record(0)}, 2);
    start("DEMO.QXD");
    EXPECT_TRUE(engine::finished);
    EXPECT_TRUE(play_to_end().empty());
    EXPECT_EQ(read_host("DEMO.LOG"), "File DEMO.QXD is not compatible with this revision\r\n");
}

// The log takes its name from the script even when the script cannot be opened. The old contents
// must be gone, and the message is the whole file, with no line end after it.
TEST_F(player, a_missing_single_script_is_named_in_a_fresh_log) {
    write_host("NOPE.LOG", "an earlier run\r\n");
    start("NOPE.QXD");
    EXPECT_TRUE(engine::finished);
    EXPECT_EQ(read_host("NOPE.LOG"), "Can't open NOPE.QXD");
}

TEST_F(player, two_passing_screens_give_two_lines_and_nothing_else) {
    write_host("DEMO.LOG", "an earlier run\r\n");
    write_screen_file("DEMO.SCN", {live_screen_capture(), live_screen_capture()});
    write_script("DEMO.QXD", {make_key_record(0, 0, 0x1E61, 5), matching_screen_record(), matching_screen_record(),
                              make_end_record(0)});
    start("DEMO.QXD");
    play_to_end();
    EXPECT_EQ(read_host("DEMO.LOG"),
              "\tComparison of screen #1 - Passed\r\n"
              "\tComparison of screen #2 - Passed\r\n");
}

TEST_F(player, a_reset_record_jumps_to_the_reset_entry_with_interrupts_off) {
    write_script("DEMO.QXD", {make_key_record(0, 0, 0x1E61, 5), script::make_reset_record(5), make_end_record(0)});
    start("DEMO.QXD");
    activate();
    // unused
    take_key();
    // The simulated PC has no code at FFFF:0000 and says so.
    EXPECT_THROW(activate(), std::runtime_error);
    // The offset comes first, so this is FFFF:0000, the reset entry of a PC. The player leaves it
    // in vector 0xF1 before it restarts.
    EXPECT_EQ(platform::get_vector(0xF1), (platform::far_ptr{0x0000, 0xFFFF}));
    EXPECT_FALSE(platform::interrupts_enabled());
    // The exception left the player with interrupts still off; they are turned on again before the
    // fixture is torn down.
    platform::enable_interrupts();
}

// The recorded 400 and 90 both become 3, the end record's delay included. Only the retry after the
// end record keeps its own length.
TEST_F(player, at_maximum_speed_every_record_is_three_ticks_apart) {
    engine::playback_speed = speed::maximum;
    write_script("DEMO.QXD",
                 {make_key_record(0, 0, 0x1E61, 5), make_key_record(0, 0, 0x3062, 400), make_end_record(90)});
    start("DEMO.QXD");
    EXPECT_EQ(activate(), 3u);
    take_key();
    EXPECT_EQ(activate(), 3u);
    take_key();
    EXPECT_EQ(activate(), engine::retry_delay) << "the end's retries are never scaled";
}

// DOS's busy word stands for DOSBox's console read here: file work would
// corrupt the line the program under test receives.
TEST_F(player, while_dos_is_busy_keys_go_on_and_read_ahead_captures_are_compared_with_their_lines_kept_back) {
    // In the order of the records that use them, screen before palette, because captures are taken
    // from the file one after another.
    write_screen_file("DEMO.SCN", {live_screen_capture(), live_palette_capture()});
    write_script("DEMO.QXD",
                 {make_key_record(0, 0, 0x1E61, 5), make_key_record(0, 0, 0x1E62, 6), matching_screen_record(7),
                  script::make_palette_record(8), make_key_record(0, 0, 0x3062, 9), make_end_record(0)});
    kernel::set_up_break_and_dos_busy();
    // Busy from the first activation on: what the player needs of DOS was
    // done when the script started.
    start("DEMO.QXD");
    pc().set_in_dos(1);
    ASSERT_EQ(kernel::wait_for_dos(0), 1) << "the test needs DOS to read as busy";
    EXPECT_EQ(activate(), 6u);
    EXPECT_EQ(take_key(), 0x1E61);
    EXPECT_EQ(activate(), 7u);
    EXPECT_EQ(take_key(), 0x1E62);
    EXPECT_EQ(activate(), 8u) << "the screen record is acted on while DOS is busy";
    EXPECT_EQ(activate(), 9u) << "and so is the palette record";
    EXPECT_FALSE(host_exists("DEMO.LOG")) << "no file work while DOS is busy";
    // The delay of the end record. Everything before that record has been played without DOS, with
    // both verdict lines still held in memory.
    EXPECT_EQ(activate(), 0u);
    EXPECT_EQ(take_key(), 0x3062);

    // The end record needs DOS; a wait for it needs a task, so it comes after.
    pc().set_in_dos(0);
    play_to_end();
    EXPECT_EQ(read_host("DEMO.LOG"),
              "\tComparison of screen #1 - Passed\r\n"
              "\tComparison of palette #1 - Passed\r\n");
}

// A batch played by the resident player into a program that reads its keys
// line by line: the pause after a script's last key is the same as for a
// program that reads them one at a time, whatever DOS does at the end of the
// line (the DOS turn at the end of a 3Fh read; INT 28h inside the next read
// on a DOS that sets InDOS).
TEST_F(player, after_a_line_read_the_delays_of_a_scripts_last_records_are_waited_in_full) {
    enum class reader : uint8_t { keys, read_file, buffered_input };
    // Both endings add up to 200 ticks, 200 alone or 150 + 50, so a single expected gap serves all
    // six combinations.
    struct ending_case {
        const char* what;
        std::vector<script::script_record> last_records;  // after the Enter of the line
    };
    const ending_case ending_case_table[] = {
        {"an end record of 200 ticks", {make_end_record(200)}},
        {"a delay record of 150 ticks and an end record of 50", {script::make_delay_record(150), make_end_record(50)}},
    };
    struct reader_case {
        const char* what;
        reader how;
    };
    const reader_case reader_case_table[] = {
        {"keys read one at a time with INT 16h", reader::keys},
        {"lines read with INT 21h 3Fh", reader::read_file},
        {"lines read with INT 21h 0Ah, InDOS set and INT 28h while DOS waits", reader::buffered_input},
    };
    for (const ending_case& ending : ending_case_table)
        for (const reader_case& c : reader_case_table) {
            SCOPED_TRACE(std::string(ending.what) + ", " + c.what);
            TearDown();
            SetUp();
            std::vector<script::script_record> first = {make_key_record(0, 0, 0x1E61, 5),
                                                        make_key_record(0, 0, 0x1C0D, 5)};
            first.insert(first.end(), ending.last_records.begin(), ending.last_records.end());
            write_script("S1.QXD", first);
            write_script("S2.QXD",
                         {make_key_record(0, 0, 0x2D78, 5), make_key_record(0, 0, 0x1C0D, 10), make_end_record(0)});
            // The batch file names the two scripts, one to a line. The gap under test lies between
            // the last key of S1 and the first key of S2.
            write_host("LINES.QXB", "S1.QXD\r\nS2.QXD\r\n");
            // Here the player runs as the resident timer task, not through activate(), because the
            // test itself plays the program that blocks in a read while ticks go on.
            kernel::write_resident_header();
            kernel::set_up_break_and_dos_busy();
            kernel::prepare_substitute_break_handlers();
            kernel::keep_resident(kernel::task_stack_pool(), kernel::task_pool_bytes, kernel::resident_part::player);
            start("LINES.QXB", true);
            // File reads of the player below the kernel's hook inside a 3Fh
            // line read, where on DOSBox each one ends the echo of the rest
            // of the line, and while a key it fed waits, which they would
            // hold back.
            int file_reads_inside_lines = 0, file_reads_before_a_key = 0;
            bool in_line = false;
            // Taken before the kernel hooks INT 21h further down, so the counter sits below the
            // kernel's hook. The player's own file reads pass through it as well as the program's
            // line reads.
            const platform::far_ptr dos = platform::get_vector(0x21);
            platform::set_vector(0x21, pc().install_code([&, dos](platform::biosregs& r) {
                // Function 3Fh on handle 0 is the program's read from standard input; on any other
                // handle it counts as a file read by the player.
                const bool line = r.ah == 0x3F && r.bx == 0;
                if (r.ah == 0x3F && !line && in_line) ++file_reads_inside_lines;
                if (r.ah == 0x3F && !line && key_waiting()) ++file_reads_before_a_key;
                // Set before the call is passed on, because the player's reads to be counted
                // happen while that call is still running. A nested file read leaves the flag as
                // it is, and only the line read clears it.
                in_line = in_line || line;
                pc().call_far(dos, r);
                if (line) in_line = false;
            }));
            kernel::install_timer_task(engine::player_activation, kernel::task_pool_bytes, 0x01);
            kernel::hook_dos_service();
            kernel::hook_dos_idle();
            kernel::write_active_mask(0);
            kernel::schedule_event(8);

            // The tick at which each key reaches the program.
            std::vector<std::pair<uint16_t, uint32_t>> taken;
            const platform::far_ptr bios = platform::get_vector(0x16);
            // The tick is noted after the BIOS call returns, so it is the moment the key was
            // handed over and not the moment the program began to wait.
            platform::set_vector(0x16, pc().install_code([&taken, bios](platform::biosregs& r) {
                const bool read = r.ah == 0x00 || r.ah == 0x10;
                pc().call_far(bios, r);
                if (read) taken.push_back({r.ax, pc().tick_count()});
            }));
            // A tick may come between DOS's look for a key and its INT 28h.
            pc().on_idle([&] {
                // Time moves only when the waiting read is idle. Without this the tick that feeds
                // the next key would never come and the read would not return.
                pc().advance_ticks(1);
                if (c.how == reader::buffered_input) {
                    platform::biosregs idle;
                    platform::initregs(idle);
                    platform::intcall(0x28, idle, idle);  // INT 28h: DOS idle
                }
            });
            // The three keys are S1's first key, its Enter and S2's first key. A line read may
            // take S2's Enter too before the loop looks again, so the count can go past three.
            while (taken.size() < 3) {
                char line[130] = {};
                const platform::far_ptr buffer = platform::to_far(line);
                platform::biosregs r;
                platform::initregs(r);
                r._sp = 0xFF00;  // the program's own stack
                if (c.how == reader::keys) {
                    r.ah = 0x00;  // INT 16h AH=00h: read a key
                    platform::intcall(0x16, r, r);
                    continue;
                }
                r.ah = c.how == reader::read_file ? 0x3F : 0x0A;  // read from standard input; buffered input
                // CX is the byte count for function 3Fh. Function 0Ah takes its limit from the
                // first byte of the buffer instead, which is set next; with its two leading bytes
                // the buffer needs 130 bytes for a limit of 128.
                r.cx = 128;
                line[0] = char(128);
                r.ds = buffer.seg;
                r.dx = buffer.off;
                // Only the buffered case sets InDOS, so the other two show the same pause on a DOS
                // that does not mark itself busy. The flag is cleared after either kind of read.
                if (c.how == reader::buffered_input) pc().set_in_dos(1);
                platform::intcall(0x21, r, r);
                pc().set_in_dos(0);
            }
            ASSERT_GE(taken.size(), 3u);
            EXPECT_EQ(taken[1].first, 0x1C0D);
            EXPECT_EQ(taken[2].first, 0x2D78);
            // The 5 ticks recorded for S2's first key are not part of the gap; the pause between
            // scripts stands in their place.
            EXPECT_EQ(taken[2].second - taken[1].second, 200u + engine::batch_pause)
                << "the first key of S2 after S1's Enter: S1's last delays and the pause between scripts";
            EXPECT_EQ(file_reads_inside_lines, 0) << "S2 is opened while S1's end waits, before the next line read";
            EXPECT_EQ(file_reads_before_a_key, 0);
        }
}

// A console read of the program under test: DOS busy from the first key of
// a line to its Enter, and the DOS turn the kernel gives at its end.
class player_in_console_read : public engine_fixture {
protected:
    // DOS-busy detection has to be set up before the flag is raised. Call this after start(),
    // whose file work needs DOS to be free.
    void begin_read() {
        kernel::set_up_break_and_dos_busy();
        pc().set_in_dos(1);
        ASSERT_EQ(kernel::wait_for_dos(0), 1) << "the test needs DOS to read as busy";
    }
    // Plays the kernel's part at the end of a console read: DOS is free again, the timed event is
    // reset, and the player is called with the DOS-turn argument so that it can write what it kept
    // back.
    void end_read() {
        pc().set_in_dos(0);
        kernel::reset_timed_event();
        engine::player_activation(kernel::dos_turn_argument);
    }
    // One activation inside the read: it must act, never retry.
    void act_in_read(const char* what) {
        EXPECT_NE(activate(), engine::retry_delay) << what << " was held back";
        while (key_waiting()) keys_.push_back(take_key());
    }
    // Starts DEMO.QXD, a key, a screen, a key and a second screen, and acts
    // inside one read up to that second screen, whose capture is not read
    // ahead: the first screen's is.
    void read_up_to_the_second_screen() {
        start("DEMO.QXD");
        begin_read();
        act_in_read("key a");
        act_in_read("screen 1 (read ahead)");
        act_in_read("key b");
    }
    // Adds up over a whole test. TearDown() and SetUp() do not empty it, so a test that loops over
    // cases must clear it for each one.
    std::vector<uint16_t> keys_;
};

TEST_F(player_in_console_read, comparisons_inside_one_line_are_kept_and_logged_in_order_at_its_end) {
    struct screen_case {
        const char* what;
        // A screen of blanks packs small; the fixture's pattern packs so big
        // that after screen 2's the idle room holds the palette, not screen 3.
        bool plain;
        const char* later_verdicts;
    };
    // In the second case, screen #3 finds no room to be kept during the read and is logged as
    // Failed, although its capture matches. The screens and the palette around it still get their
    // own verdicts.
    const screen_case screen_case_table[] = {
        {"a plain screen", true, "Passed\r\n\tComparison of screen #3 - Passed\r\n"},
        {"a screen that fills the idle room", false, "Passed\r\n\tComparison of screen #3 - Failed\r\n"},
    };
    for (const screen_case& c : screen_case_table) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        keys_.clear();
        // Drawn before the captures are taken, so that both the expected and the kept screens are
        // the plain one.
        if (c.plain)
            for (int i = 0; i < 80 * 25; ++i) put_live_cell(i % 80, i / 80, i < 12 ? uint16_t(0x7041 + i) : 0x1F20);
        write_screen_file("DEMO.SCN", {live_screen_capture(), live_screen_capture(), live_palette_capture(),
                                       live_screen_capture(), live_screen_capture()});
        write_script("DEMO.QXD",
                     {make_key_record(0, 0, 0x1E61, 5), matching_screen_record(7), make_key_record(0, 0, 0x3062, 9),
                      matching_screen_record(7), script::make_palette_record(8), make_key_record(0, 0, 0x2E63, 9),
                      matching_screen_record(7), make_key_record(0, 0, 0x1C0D, 9), matching_screen_record(7),
                      make_end_record(0)});
        read_up_to_the_second_screen();
        // What the screen shows when screen 2 falls due, gone before the read ends.
        const uint16_t cell = live_cell(10, 3);
        // Flips the lowest bit of the character for just one activation. Screen #2 must fail
        // although the cell is right again when the read ends, which shows that the screen was
        // kept as it was when the record fell due.
        put_live_cell(10, 3, uint16_t(cell ^ 0x0001));
        act_in_read("screen 2");
        put_live_cell(10, 3, cell);
        act_in_read("palette 1");
        act_in_read("key c");
        act_in_read("screen 3");
        act_in_read("Enter");
        EXPECT_EQ(keys_, (std::vector<uint16_t>{0x1E61, 0x3062, 0x2E63, 0x1C0D}));
        EXPECT_FALSE(host_exists("DEMO.LOG")) << "no file work inside the read";
        end_read();
        // end_read() reset the timed event, and the DOS turn must not arm a new one, or the next
        // record would come at a time of its own.
        EXPECT_FALSE(event_armed()) << "a DOS turn keeps the timed pace";
        const std::string in_read = std::string(
                                        "\tComparison of screen #1 - Passed\r\n"
                                        "\tComparison of screen #2 - Failed\r\n"
                                        "\tComparison of palette #1 - ") +
                                    c.later_verdicts;
        EXPECT_EQ(read_host("DEMO.LOG"), in_read);
        // Screen #4 comes after the Enter and is compared with DOS free. It passes only if the
        // captures of the kept comparisons were all stepped over in the file, even that of the
        // screen that found no room.
        play_to_end();
        EXPECT_EQ(read_host("DEMO.LOG"), in_read + "\tComparison of screen #4 - Passed\r\n")
            << "the capture after the kept ones is found in its place";
    }
}

TEST_F(player_in_console_read, a_kept_screen_is_compared_with_its_capture_as_the_file_holds_it) {
    enum class change : uint8_t { none, character, attribute };
    struct kept_case {
        const char* what;
        change live_change;     // to cell (10, 3) while screen 2 falls due
        bool cell_blocked_out;  // in screen 2's capture
        bool check_attributes;
        uint8_t columns;  // of screen 2's record and capture
        bool cut_short;   // the screen file ends inside screen 2's cells
        const char* log;
    };
    // Each row has a verdict for screen #3 as well, so a kept comparison that left the file at the
    // wrong place would show there, even if its own verdict were right.
    const kept_case kept_case_table[] = {
        {"equal", change::none, false, true, 80, false,
         "\tComparison of screen #2 - Passed\r\n\tComparison of screen #3 - Passed\r\n"},
        {"a character differs", change::character, false, true, 80, false,
         "\tComparison of screen #2 - Failed\r\n\tComparison of screen #3 - Passed\r\n"},
        {"the differing cell is blocked out", change::character, true, true, 80, false,
         "\tComparison of screen #2 - Passed\r\n\tComparison of screen #3 - Passed\r\n"},
        {"an attribute differs", change::attribute, false, true, 80, false,
         "\tComparison of screen #2 - Failed\r\n\tComparison of screen #3 - Passed\r\n"},
        {"an attribute differs, attributes not checked", change::attribute, false, false, 80, false,
         "\tComparison of screen #2 - Passed\r\n\tComparison of screen #3 - Passed\r\n"},
        {"captured at 40 columns", change::none, false, true, 40, false,
         "\tComparison of screen #2 - Failed\r\n\t\tScreen size incorrect\r\n"
         "\tComparison of screen #3 - Passed\r\n"},
        {"cut short", change::none, false, true, 80, true,
         "\tComparison of screen #2 - Failed\r\n\tComparison of screen #3 - Failed\r\n"},
    };
    for (const kept_case& c : kept_case_table) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        keys_.clear();
        // Attribute checking is a global of the engine, so it is set for every row and after
        // SetUp().
        engine::attribute_checking = c.check_attributes;
        capture second = live_screen_capture();
        // A 40-column screen has 25 * 40 = 1000 cells. The count must match the width in the
        // record's second byte, set below, since that width says how the capture is read.
        if (c.columns != 80) second.cells.assign(25u * c.columns, 0x0720);
        if (c.cell_blocked_out) script::set_cell_compared(second.mask, c.columns, 10, 3, false);
        write_screen_file("DEMO.SCN", {live_screen_capture(), second, live_screen_capture()});
        if (c.cut_short) {
            const std::string whole = read_host("DEMO.SCN");
            // The three captures are alike in this row, so half the file ends in the middle of the
            // second, and 300 bytes more are meant to stay within its cells. The third is gone
            // altogether, which is why screen #3 fails too.
            write_host("DEMO.SCN", whole.substr(0, whole.size() / 2 + 300));
        }
        script::script_record second_record = matching_screen_record(7);
        second_record.bytes[1] = c.columns;
        write_script("DEMO.QXD",
                     {make_key_record(0, 0, 0x1E61, 5), matching_screen_record(7), make_key_record(0, 0, 0x3062, 9),
                      second_record, make_key_record(0, 0, 0x1C0D, 9), matching_screen_record(7), make_end_record(0)});
        read_up_to_the_second_screen();
        const uint16_t cell = live_cell(10, 3);
        // One bit is enough: 0x0001 changes the character in the low byte, 0x0100 the attribute in
        // the high byte.
        if (c.live_change == change::character) put_live_cell(10, 3, uint16_t(cell ^ 0x0001));
        if (c.live_change == change::attribute) put_live_cell(10, 3, uint16_t(cell ^ 0x0100));
        act_in_read("screen 2, kept");
        // The kept screen is compared, not the screen the read ends on.
        put_live_cell(10, 3, cell);
        act_in_read("Enter");
        end_read();
        play_to_end();
        EXPECT_EQ(read_host("DEMO.LOG"), std::string("\tComparison of screen #1 - Passed\r\n") + c.log);
    }
}

TEST_F(player_in_console_read, a_line_over_two_block_boundaries_is_fed_without_dos) {
    std::vector<script::script_record> records;
    // Played with DOS free. With 64 records to a block, these stop four short of the first
    // boundary, so the line that follows has to cross it while DOS is busy.
    for (int i = 0; i < 60; ++i) records.push_back(make_key_record(0, 0, 0x1E61, 5));
    // Records 60 to 130: a line of 70 keys and its Enter, over records 64 and 128.
    for (int i = 0; i < 70; ++i) records.push_back(make_key_record(0, 0, uint16_t(0x1000 + i), 5));
    // The Enter is record 130, two past the second boundary at 128. The player must therefore have
    // records of three blocks at hand before the read begins.
    records.push_back(make_key_record(0, 0, 0x1C0D, 5));
    records.push_back(make_end_record(0));
    write_script("DEMO.QXD", records);
    start("DEMO.QXD");
    for (int i = 0; i < 60; ++i) {
        activate();
        take_key();
    }
    begin_read();
    for (int i = 0; i < 71; ++i) act_in_read("a key of the line");
    ASSERT_EQ(keys_.size(), 71u);
    // Every key of the line has its own value, 0x1000 to 0x1045, so a block that is skipped,
    // repeated or out of order shows at once.
    for (int i = 0; i < 70; ++i) EXPECT_EQ(keys_[size_t(i)], 0x1000 + i);
    EXPECT_EQ(keys_.back(), 0x1C0D);
    end_read();
    play_to_end();
    EXPECT_TRUE(engine::finished);
}

// The player as the resident timer task, so that its wait for DOS suspends
// it and a later tick resumes it.
TEST_F(player, a_reset_writes_the_lines_held_back_while_dos_was_busy_if_dos_frees_within_its_bound) {
    struct reset_case {
        const char* what;
        int busy_ticks;  // of the reset's wait, before DOS frees
        const char* log;
    };
    // The first row frees DOS within the bound, so the held line is written before the restart. In
    // the second the player gives up waiting and restarts, and the line is lost.
    const reset_case reset_case_table[] = {
        {"DOS frees after two ticks", 2, "\tComparison of screen #1 - Passed\r\n"},
        {"DOS stays busy", 100, ""},
    };
    for (const reset_case& c : reset_case_table) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        write_screen_file("DEMO.SCN", {live_screen_capture()});
        write_script("DEMO.QXD", {make_key_record(0, 0, 0x1E61, 5), matching_screen_record(5),
                                  script::make_reset_record(5), make_end_record(0)});
        kernel::reset_hooks();
        kernel::write_resident_header();
        kernel::set_up_break_and_dos_busy();
        kernel::prepare_substitute_break_handlers();
        kernel::keep_resident(kernel::task_stack_pool(), kernel::task_pool_bytes, kernel::resident_part::player);
        start("DEMO.QXD");
        // A wait for DOS can suspend the player only when it runs as a task with its own stack, so
        // it is installed here and driven by ticks instead of activate().
        kernel::install_timer_task(engine::player_activation, kernel::task_pool_bytes, 0x01);
        kernel::write_active_mask(0);
        pc().set_in_dos(1);
        kernel::schedule_event(0);
        pc().advance_ticks(1);
        EXPECT_EQ(take_key(), 0x1E61);
        // The 5 ticks recorded for the screen. It is compared from the capture read ahead, and its
        // verdict line has to wait because DOS is busy.
        pc().advance_ticks(5);
        EXPECT_TRUE(engine::is_log_pending()) << "the screen was compared while DOS was busy";
        // The reset falls due and waits for DOS.
        pc().advance_ticks(5);
        // Counted from the tick on which the reset falls due, so the check below measures only the
        // wait for DOS.
        const uint32_t waited_from = pc().tick_count();
        try {
            // With DOS busy throughout, the restart is thrown from inside this call, so the lines
            // after it are not reached. In the other row the throw comes from the second advance,
            // after DOS is free.
            pc().advance_ticks(uint32_t(c.busy_ticks));
            pc().set_in_dos(0);
            pc().advance_ticks(10);
            ADD_FAILURE() << "no restart";
        } catch (const std::runtime_error& restart) {
            EXPECT_NE(std::string(restart.what()).find("FFFF:0000"), std::string::npos) << restart.what();
        }
        // Holds for both rows: whether or not DOS frees, the restart comes within 6 ticks.
        EXPECT_LE(pc().tick_count() - waited_from, 6u) << "the wait is bounded";
        EXPECT_EQ(read_host("DEMO.LOG"), c.log);
    }
}

TEST_F(player, the_hot_key_ends_playback_only_after_a_script_ended_with_the_copy_removable) {
    write_script("DEMO.QXD", {make_key_record(0, 0, 0x1E61, 5), make_end_record(0)});
    start("DEMO.QXD");
    // Pressed while the script is still playing, where it must not ask for the unload.
    engine::hot_key_body(0x0614);
    EXPECT_EQ(kernel::read_kernel_requests() & kernel::request_unload_bit, 0);
    activate();
    take_key();
    // Acts on the end record once and no further, so the hot key is pressed between the end of the
    // script and the player's next activation.
    activate();
    engine::hot_key_body(0x0614);
    EXPECT_NE(kernel::read_kernel_requests() & kernel::request_unload_bit, 0);
}

}  // namespace
