// Key records and their delays, the record blocks and when they are written, and what a failed write leaves.
#include "vellimar/engine/recorder.h"

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/bios_data_area.h"
#include "platform/pc.h"
#include "platform/sim/machine.h"
#include "script/captures.h"
#include "script/cell_packing.h"
#include "script/script_file.h"
#include "tests/unit/engine/recorder_fixture.h"
#include "vellimar/engine/comparison.h"
#include "vellimar/engine/hot_key_task.h"
#include "vellimar/engine/player.h"
#include "vellimar/kernel/hooks.h"
#include "vellimar/kernel/residency.h"
#include "vellimar/kernel/resident_header.h"
#include "vellimar/kernel/tasks.h"

namespace {

using namespace engine_test;
using platform::sim::pc;
using script::delay_of;
using script::kind_of;
using script::record_kind;

// Feeds keys to the recorder on the simulated PC, ends the recording, and reads the script back
// from the host folder. Records are first compared as a string of kind letters, then by delay, key
// word or raw bytes. The first tests hand keys over with key_after. recorder_in_the_key_task puts
// the kernel's key hook and key task in between, so a key comes out through INT 16h.
// recorder_writes_that_fail runs short of disk space or uses a read-only handle, and asks qxdtool
// what is wrong with the script left behind.
class recorder : public recorder_fixture {};

TEST_F(recorder, measured_delays_floor_wrap_and_long_pauses) {
    struct delay_case {
        const char* what;
        uint32_t last_event;  // ticks of the last event
        uint32_t now;
        std::string kinds;      // the records appended for one key
        uint32_t delay_record;  // the D record's delay, when there is one
        uint16_t key_delay;
    };
    const uint32_t day = engine::ticks_per_day;
    const delay_case delay_case_table[] = {
        {"two ticks apart", 1000, 1002, "K", 0, 5},
        {"the same tick", 1000, 1000, "K", 0, 5},
        {"five ticks", 1000, 1005, "K", 0, 5},
        {"six ticks", 1000, 1006, "K", 0, 6},
        {"65,535 ticks fit the key record", 1000, 1000 + 65535, "K", 0, 65535},
        {"65,536 ticks need a D record", 1000, 1000 + 65536, "DK", 65536, 5},
        {"an hour", 1000, 1000 + 65543, "DK", 65543, 5},
        {"over midnight", day - 3, 4, "K", 0, 7},
        {"over midnight, a long pause", day - 100, 70000, "DK", 70100, 5},
    };
    int n = 0;
    for (const delay_case& c : delay_case_table) {
        SCOPED_TRACE(c.what);
        const std::string name = "D" + std::to_string(n++) + ".QXD";
        begin(name);
        engine::last_event_time = c.last_event;
        set_ticks(c.now);
        engine::record_key(0x1E61);
        engine::exit_recording();
        const auto written = records(name);
        ASSERT_EQ(kinds(written), c.kinds + "Z");
        if (c.delay_record != 0) {
            EXPECT_EQ(delay_of(written[0]), c.delay_record);
        }
        EXPECT_EQ(delay_of(written[c.kinds.size() - 1]), c.key_delay);
        EXPECT_EQ(engine::last_event_time, c.now);
    }
}

TEST_F(recorder, a_key_record_holds_both_flag_bytes_and_the_key_word_as_read) {
    platform::poke8(platform::bios_data::shift_flags, 0x62);    // Caps Lock, Num Lock, left Shift
    platform::poke8(platform::bios_data::shift_flags_2, 0x02);  // left Alt held
    key_after(9, 0x48E0);
    engine::exit_recording();
    const auto written = records();
    ASSERT_EQ(kinds(written), "KZ");
    const uint8_t expected[8] = {'K', 0x62, 0x02, 0xE0, 0x48, 0, 9, 0};
    EXPECT_TRUE(std::equal(expected, expected + 8, written[0].bytes));
}

TEST_F(recorder, the_end_record_holds_the_time_since_the_last_event_and_at_least_five) {
    // gap is the number of ticks between the key and the end of the recording, delay what the end
    // record must hold for it.
    struct end_case {
        uint32_t gap;
        uint32_t delay;
    };
    // The last gap is more than 16 bits hold. The end record takes 100,000 itself, so no D record
    // comes before it and the kinds stay "KZ".
    for (const end_case& c : {end_case{2, 5}, end_case{40, 40}, end_case{100000, 100000}}) {
        const std::string name = "E" + std::to_string(c.gap) + ".QXD";
        begin(name);
        key_after(10, 0x1E61);
        wait_ticks(c.gap);
        engine::exit_recording();
        const auto written = records(name);
        ASSERT_EQ(kinds(written), "KZ") << c.gap;
        const uint8_t* z = written[1].bytes;
        EXPECT_EQ(z[1] | z[2] | z[3], 0);
        EXPECT_EQ(delay_of(written[1]), c.delay) << c.gap;
    }
}

TEST_F(recorder, keys_are_not_recorded_while_suspended_or_the_popup_is_open_but_always_released) {
    kernel::reset_hooks();
    // The flag is set by hand, so the key meets an open popup without one being drawn.
    engine::popup_active = true;
    key_after(10, 0x1E61);
    engine::popup_active = false;
    engine::suspend_recording();
    key_after(10, 0x3062);
    engine::resume_recording();
    key_after(10, 0x2E63);
    engine::exit_recording();
    const auto written = records();
    ASSERT_EQ(kinds(written), "KZ");
    EXPECT_EQ(script::key_word_of(written[0]), 0x2E63);
    // Three keys come 10 ticks apart, but the base moves to the moment of the resume. Counting
    // from the start of the recording would include the two dropped keys' ticks as well.
    EXPECT_EQ(delay_of(written[0]), 10u) << "Resume counts from its own moment";
}

TEST_F(recorder, full_blocks_are_written_as_they_fill_and_the_last_one_as_far_as_records_go) {
    // A record is 8 bytes and a block 512, so 64 records fill a block. With 63 keys the file still
    // has just its 256-byte header.
    for (int i = 0; i < 63; ++i) key_after(5, 0x1E61);
    EXPECT_EQ(read_host("REC.QXD").size(), 256u) << "a block is written only when it is full";
    key_after(5, 0x1E61);
    EXPECT_EQ(read_host("REC.QXD").size(), 256u + 512u);
    key_after(5, 0x3062);
    engine::exit_recording();
    // The 65th key and the end record make two records, 16 bytes. The last block is written at
    // that length and not padded to 512.
    EXPECT_EQ(read_host("REC.QXD").size(), 256u + 512u + 16u);
    const auto written = records();
    EXPECT_EQ(kinds(written), std::string(64, 'K') + "KZ");
}

// The kernel's key hook and key task around the recorder, as the record
// layout installs them: the program under test reads through INT 16h, and
// the timer task gives the recorder its DOS turns.
class recorder_in_the_key_task : public recorder_fixture {
protected:
    void SetUp() override {
        recorder_fixture::SetUp();
        start_kernel_for_recording();
        bios = platform::get_vector(0x16);
        platform::set_vector(0x16, pc().install_code([this](platform::biosregs& r) {
            if (below_key_hook) below_key_hook(r);
            pc().call_far(bios, r);
        }));
        kernel::hook_timer();
        kernel::hook_dos_service();
        kernel::hook_dos_idle();
        kernel::install_key_task(engine::record_key, kernel::task_pool_bytes, kernel::key_refusal);
        kernel::install_hot_key_task(hot_keys, engine::hot_key_body, kernel::task_pool_bytes, 0x7F);
        kernel::install_timer_task(engine::recorder_dos_turn, kernel::task_pool_bytes, 0x01);
        kernel::recording_on();
        kernel::write_active_mask(0);
    }
    // The program under test reads one key with INT 16h AH=00h.
    uint16_t program_reads() {
        platform::biosregs r;
        platform::initregs(r);
        r.ah = 0x00;
        platform::intcall(0x16, r, r);
        return r.ax;
    }
    static constexpr uint16_t hot_keys[] = {0x0614, 0};
    platform::far_ptr bios{};
    // Sees every INT 16h call that the key hook passes on, before the BIOS.
    std::function<void(platform::biosregs&)> below_key_hook;
};

// A tester typing one line at 20 keys a second into a program inside a DOS
// line read. Time runs while the program waits for a key, and while the key
// hook holds back a key it has seen once; a key typed into a full BIOS
// buffer is lost, as the BIOS loses it.
class recorder_in_a_line_read : public recorder_in_the_key_task {
public:
    enum class line_call : uint8_t { read_3fh, buffered_0ah };
    struct dos_kind {
        bool sets_in_dos;  // InDOS set for the call and INT 28h while it waits
    };

protected:
    void type_line(const std::string& text, line_call call, dos_kind dos, size_t hot_key_at = SIZE_MAX) {
        line = text + "\r";
        start_tick = pc().tick_count();
        below_key_hook = [this, dos, hot_key_at](platform::biosregs& r) {
            if (r.ah == 0x00 || r.ah == 0x10) {
                if (!engine::popup_active) taken_at.push_back(pc().tick_count());
                return;
            }
            if ((r.ah != 0x01 && r.ah != 0x11) || engine::popup_active) return;
            if (buffer_empty() && typed == hot_key_at && !hot_key_pressed) press_hot_key_for_a_capture();
            type_what_is_due();
            const uint16_t head = platform::peek16(platform::bios_data::keyboard_head);
            const bool empty = buffer_empty();
            if (empty && typed < line.size()) {
                while (pc().tick_count() < due(typed)) pass_a_tick();
                type_what_is_due();
            } else if (!empty && head == head_at_last_poll) {
                pass_a_tick();
            }
            if (empty && dos.sets_in_dos) {
                platform::biosregs idle;
                platform::initregs(idle);
                pc().raise(0x28, idle);  // INT 28h: DOS waits for a key
            }
            // A read still waiting when every key has been typed and taken
            // has lost one: fail rather than hang.
            if (empty && typed == line.size() && ++polls_with_nothing_left > 1000)
                throw std::runtime_error("the read waits for a key after all " + std::to_string(typed) +
                                         " were typed; " + std::to_string(taken_at.size()) + " taken");
            head_at_last_poll = head;
            if (typed == line.size() && mark_seen_at_end == 0) mark_seen_at_end = live_cell(0, 24);
        };
        if (dos.sets_in_dos) pc().set_in_dos(1);
        char buffer[400] = {};
        const platform::far_ptr at = platform::to_far(buffer);
        platform::biosregs r;
        platform::initregs(r);
        r.ds = at.seg;
        r.dx = at.off;
        if (call == line_call::read_3fh) {
            r.ah = 0x3F;  // INT 21h AH=3Fh: read from standard input
            r.cx = sizeof buffer;
            r._sp = 0xFF00;
            platform::intcall(0x21, r, r);
            received = std::string(buffer, r.ax);
        } else {
            buffer[0] = char(200);
            r.ah = 0x0A;  // INT 21h AH=0Ah: buffered keyboard input
            r._sp = 0xFF00;
            platform::intcall(0x21, r, r);
            received = std::string(buffer + 2, uint8_t(buffer[1]) + 1u) + "\n";
        }
        pc().set_in_dos(0);
        below_key_hook = nullptr;
    }

    // The BIOS waits with interrupts enabled, as DOSBox's does.
    template <typename Interrupt>
    static void with_interrupts(Interrupt raise) {
        const bool enabled = pc().interrupt_flag();
        pc().set_interrupt_flag(true);
        raise();
        pc().set_interrupt_flag(enabled);
    }
    static void pass_a_tick() {
        with_interrupts([] { pc().advance_ticks(1); });
    }
    static bool buffer_empty() {
        return platform::peek16(platform::bios_data::keyboard_head) ==
               platform::peek16(platform::bios_data::keyboard_tail);
    }
    uint32_t due(size_t key) const { return start_tick + uint32_t(key * 182 / 200); }

    void type_what_is_due() {
        for (; typed < line.size() && due(typed) <= pc().tick_count(); ++typed) {
            platform::biosregs r;
            platform::initregs(r);
            r.ah = 0x05;  // INT 16h AH=05h: store a key
            const char c = line[typed];
            r.cx = c == '\r' ? 0x1C0D : uint16_t(0x1E00 | uint8_t(c));
            pc().call_far(bios, r);
            if (r.al != 0) ++lost_in_bios;
            typed_at.push_back(pc().tick_count());
        }
    }

    // Ctrl+left Shift+T with C and F waiting: the popup's Capture Screen,
    // Full Screen.
    void press_hot_key_for_a_capture() {
        hot_key_pressed = true;
        screen_at_hot_key = live_screen_capture().cells;
        type_key(letter('c'));
        type_key(letter('f'));
        platform::poke8(platform::bios_data::shift_flags, 0x06);
        with_interrupts([] { pc().press_scan(0x14); });
        platform::poke8(platform::bios_data::shift_flags, 0x00);
        screen_file_during_read = host_exists("REC.SCN") ? read_host("REC.SCN").size() : 0;
    }

    // Every key reached the program in the tick it was typed.
    void expect_every_key_taken_at_once() const {
        ASSERT_EQ(lost_in_bios, 0u);
        ASSERT_EQ(taken_at.size(), typed_at.size());
        for (size_t i = 0; i < typed_at.size(); ++i) ASSERT_EQ(taken_at[i], typed_at[i]) << "key " << i << " waited";
    }

    std::string typed_keys(const std::vector<script::script_record>& written) const {
        std::string out;
        for (const auto& r : written)
            if (kind_of(r) == record_kind::key) out += char(script::key_word_of(r));
        return out;
    }

    std::string line, received;
    uint32_t start_tick = 0;
    size_t typed = 0, lost_in_bios = 0, polls_with_nothing_left = 0;
    uint16_t head_at_last_poll = 0;
    std::vector<uint32_t> typed_at, taken_at;
    bool hot_key_pressed = false;
    std::vector<uint16_t> screen_at_hot_key;
    size_t screen_file_during_read = 0;
    uint16_t mark_seen_at_end = 0;
};

std::string long_line(size_t keys) {
    std::string out;
    for (size_t i = 0; i < keys; ++i) out += char('a' + i % 26);
    return out;
}

using line_call = recorder_in_a_line_read::line_call;

struct line_case {
    const char* name;
    line_call call;
    recorder_in_a_line_read::dos_kind dos;
};

class recorder_in_each_line_read : public recorder_in_a_line_read, public ::testing::WithParamInterface<line_case> {};

TEST_P(recorder_in_each_line_read, a_long_line_with_a_capture_reaches_the_program_at_once_and_the_script_whole) {
    const line_case& c = GetParam();
    // Ten keys before the line, so that a block fills inside it.
    for (int i = 0; i < 10; ++i) {
        type_key(0x1E61);
        wait_ticks(5);
        ASSERT_EQ(program_reads(), 0x1E61);
    }
    for (int i = 0; i < 80; ++i) put_live_cell(i, 3, uint16_t(0x1700 | ('0' + i % 10)));
    const std::string text = long_line(120);
    type_line(text, c.call, c.dos, 60);
    expect_every_key_taken_at_once();
    EXPECT_EQ(received, text + "\r\n");
    // DOS is busy in a 3Fh read that has taken keys, and in any read of a
    // DOS that sets InDOS: there the capture waits for DOS.
    if (c.call == line_call::read_3fh || c.dos.sets_in_dos)
        EXPECT_EQ(screen_file_during_read, 0u) << "the capture waits for DOS";
    else
        EXPECT_GT(screen_file_during_read, 0u) << "DOS free: the capture is written at once";
    engine::exit_recording();
    const auto written = records();
    EXPECT_EQ(typed_keys(written), std::string(10, 'a') + text + "\r");
    ASSERT_EQ(kinds(written), std::string(70, 'K') + "S" + std::string(61, 'K') + "Z");
    EXPECT_EQ(check().size(), 0u);
    // The capture is the screen as it was when the hot key came.
    const std::string file = read_host("REC.SCN");
    script::memory_source memory{reinterpret_cast<const uint8_t*>(file.data()), file.size(), 0};
    static script::cell_unpacker unpacker;
    script::blockout_mask mask;
    std::vector<uint16_t> cells(80 * 25);
    ASSERT_EQ(script::read_screen_capture(unpacker, script::make_byte_source(memory), 80, mask, cells.data()).status,
              script::capture_status::ok);
    EXPECT_EQ(cells, screen_at_hot_key);
}

INSTANTIATE_TEST_SUITE_P(line_reads, recorder_in_each_line_read,
                         ::testing::Values(line_case{"read_3Fh_no_InDOS", line_call::read_3fh, {false}},
                                           line_case{"read_3Fh_InDOS_and_INT_28h", line_call::read_3fh, {true}},
                                           line_case{"input_0Ah_no_InDOS", line_call::buffered_0ah, {false}},
                                           line_case{"input_0Ah_InDOS_and_INT_28h", line_call::buffered_0ah, {true}}),
                         [](const ::testing::TestParamInfo<line_case>& test) { return std::string(test.param.name); });

TEST_F(recorder_in_a_line_read, a_capture_that_cannot_be_written_once_dos_is_free_leaves_its_delay) {
    // The screen file's folder is gone by the time DOS is free again.
    text::copy_string(engine::screen_file_name, "C:\\NODIR\\REC.scn");
    const std::string text = long_line(20);
    type_line(text, line_call::read_3fh, {false}, 10);
    expect_every_key_taken_at_once();
    EXPECT_EQ(received, text + "\r\n");
    EXPECT_TRUE(error_tune_heard());
    engine::exit_recording();
    const auto written = records();
    ASSERT_EQ(kinds(written), std::string(10, 'K') + "D" + std::string(11, 'K') + "Z");
    EXPECT_GE(delay_of(written[10]), 5u) << "the capture's delay stays counted";
    EXPECT_EQ(check().size(), 0u);
}

TEST_F(recorder_in_a_line_read, a_full_ring_lets_every_key_through_and_the_script_says_what_is_missing) {
    const uint16_t under_mark = live_cell(0, 24);
    // 300 keys and Enter in one read: the ring holds 256 records.
    const std::string text = long_line(300);
    type_line(text, line_call::read_3fh, {false});
    expect_every_key_taken_at_once();
    EXPECT_EQ(received, text.substr(0, 127) + "\r\n");
    EXPECT_TRUE(error_tune_heard());
    EXPECT_EQ(mark_seen_at_end, 0x4F21) << "the mark while keys are lost";
    EXPECT_EQ(live_cell(0, 24), under_mark) << "and the cell back once the ring is written";
    engine::exit_recording();
    const auto written = records();
    EXPECT_EQ(kinds(written), std::string(256, 'K') + "Z");
    EXPECT_EQ(typed_keys(written), text.substr(0, 256));
    const std::string bytes = read_host("REC.QXD");
    EXPECT_EQ(uint8_t(bytes[script::missing_records_offset]), 45);
    const auto problems = check();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].offset, script::missing_records_offset);
    EXPECT_NE(problems[0].message.find("45 records missing"), std::string::npos) << problems[0].message;
}

TEST_F(recorder_in_the_key_task, keys_typed_into_the_popup_are_neither_recorded_nor_given_to_the_program) {
    type_key(0x1E61);
    wait_ticks(7);
    EXPECT_EQ(program_reads(), 0x1E61);
    // The hot key's task with keys for the popup: an unknown one, then Esc.
    type_key(0x2D78);
    type_key(key_esc);
    // The body is called directly and takes the two typed keys itself: the unknown key sounds the
    // error tune, and Esc closes the popup.
    engine::hot_key_body(0x0614);
    EXPECT_TRUE(error_tune_heard());
    // Both keys are used up, so neither can reach the program's next read.
    EXPECT_FALSE(key_waiting());
    type_key(0x3062);
    wait_ticks(6);
    EXPECT_EQ(program_reads(), 0x3062);
    engine::exit_recording();
    const auto written = records();
    ASSERT_EQ(kinds(written), "KKZ");
    EXPECT_EQ(script::key_word_of(written[1]), 0x3062);
}

class recorder_writes_that_fail : public recorder_fixture {};

TEST_F(recorder_writes_that_fail, a_full_disk_cuts_the_script_back_to_its_last_whole_block) {
    for (int i = 0; i < 64; ++i) key_after(5, 0x1E61);
    // Room for 300 bytes of the next block only.
    pc().set_disk_space(256 + 512 + 300 - read_host("REC.QXD").size());
    // The second block needs 512 bytes and finds room for 300. The part that was written has to
    // come off again, which leaves the header and the first block.
    for (int i = 0; i < 64; ++i) key_after(5, 0x3062);
    EXPECT_TRUE(error_tune_heard());
    EXPECT_EQ(read_host("REC.QXD").size(), 256u + 512u);
    key_after(5, 0x2E63);
    engine::exit_recording();
    EXPECT_EQ(read_host("REC.QXD").size(), 256u + 512u) << "nothing more goes into a script cut back";
    // Neither the later key nor the end record is in the file, so the script ends without a Z.
    EXPECT_EQ(kinds(records()), std::string(64, 'K'));
    const auto problems = check();
    // A single problem means that header and records still read correctly. The missing end record
    // is the one thing left to report.
    ASSERT_EQ(problems.size(), 1u) << problems[0].message;
    EXPECT_NE(problems[0].message.find("end record"), std::string::npos) << problems[0].message;
}

TEST_F(recorder_writes_that_fail, a_script_that_refuses_writes_keeps_its_header) {
    // The handle is read-only, as a script made read-only behind the
    // recorder's back would be.
    engine::reset_recorder();
    const uint16_t handle = files::open_file_for_reading(engine::file_name);
    ASSERT_EQ(files::dos_error, 0);
    engine::begin_recording(handle);
    for (int i = 0; i < 64; ++i) key_after(5, 0x1E61);
    EXPECT_TRUE(error_tune_heard());
    engine::exit_recording();
    EXPECT_EQ(read_host("REC.QXD").size(), 256u);
    const auto problems = check();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].message.find("end record"), std::string::npos) << problems[0].message;
}

TEST_F(recorder, a_left_over_screen_file_is_deleted_when_a_recording_starts) {
    write_host("OLD.scn", std::string(512, 'x'));
    // The screen file's name follows from the script's. A file left over from an earlier recording
    // would otherwise stand beside a script that has no captures.
    begin("OLD.QXD");
    EXPECT_FALSE(host_exists("OLD.scn"));
}

TEST_F(recorder, exit_recording_arms_the_removal_that_the_hot_key_then_asks_for) {
    key_after(5, 0x1E61);
    engine::exit_recording();
    EXPECT_TRUE(engine::recording_ended());
    // Ending the recording does not ask for the unload by itself. The request bit appears with the
    // next hot key, which finds recording_ended set.
    EXPECT_EQ(kernel::read_kernel_requests() & kernel::request_unload_bit, 0);
    engine::hot_key_body(0x0614);
    EXPECT_NE(kernel::read_kernel_requests() & kernel::request_unload_bit, 0);
}

}  // namespace
