// Key records and their delays, the record blocks and when they are written, and what a failed write leaves.
#include "vellimar/engine/recorder.h"

#include <string>
#include <vector>

#include "platform/pc.h"
#include "platform/sim/machine.h"
#include "script/script_file.h"
#include "tests/unit/engine/recorder_fixture.h"
#include "tests/unit/kernel/resident_fixture.h"
#include "tools/qxdtool/commands.h"
#include "vellimar/engine/hot_key.h"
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

class recorder : public recorder_fixture {};

TEST_F(recorder, measured_delays_floor_wrap_and_long_pauses) {
    struct delay_case {
        const char* what;
        uint32_t last_event;  // ticks of the last event
        uint32_t now;
        std::string kinds;     // the records appended for one key
        uint32_t delay_record; // the D record's delay, when there is one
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
    platform::poke8({0x17, 0x40}, 0x62);  // Caps Lock, Num Lock, left Shift
    platform::poke8({0x18, 0x40}, 0x02);  // left Alt held
    key_after(9, 0x48E0);
    engine::exit_recording();
    const auto written = records();
    ASSERT_EQ(kinds(written), "KZ");
    const uint8_t expected[8] = {'K', 0x62, 0x02, 0xE0, 0x48, 0, 9, 0};
    EXPECT_TRUE(std::equal(expected, expected + 8, written[0].bytes));
}

TEST_F(recorder, the_end_record_holds_the_time_since_the_last_event_and_at_least_five) {
    struct end_case {
        uint32_t gap;
        uint32_t delay;
    };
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
    EXPECT_EQ(delay_of(written[0]), 10u) << "Resume counts from its own moment";
}

TEST_F(recorder, full_blocks_are_written_as_they_fill_and_the_last_one_as_far_as_records_go) {
    for (int i = 0; i < 63; ++i) key_after(5, 0x1E61);
    EXPECT_EQ(read_host("REC.QXD").size(), 256u) << "a block is written only when it is full";
    key_after(5, 0x1E61);
    EXPECT_EQ(read_host("REC.QXD").size(), 256u + 512u);
    key_after(5, 0x3062);
    engine::exit_recording();
    EXPECT_EQ(read_host("REC.QXD").size(), 256u + 512u + 16u);
    const auto written = records();
    EXPECT_EQ(kinds(written), std::string(64, 'K') + "KZ");
}

// The kernel's key hook and key task around the recorder, as the record
// layout installs them: the program under test reads through INT 16h.
class recorder_in_the_key_task : public recorder_fixture {
protected:
    void SetUp() override {
        recorder_fixture::SetUp();
        start_kernel_for_recording();
        // Time passes while the key hook polls the BIOS for a key.
        kernel_test::spy_on_vector(0x16, [this](platform::biosregs& r) {
            if (ticking && (r.ah == 0x01 || r.ah == 0x11)) pc().advance_ticks(1);
        });
        kernel::hook_timer();
        kernel::install_key_task(engine::record_key, kernel::task_pool_bytes, kernel::key_refusal);
        kernel::install_hot_key_task(hot_keys, engine::hot_key_body, kernel::task_pool_bytes, 0x7F);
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
    bool ticking = false;
};

TEST_F(recorder_in_the_key_task, a_block_that_fills_while_dos_is_busy_waits_and_no_key_is_lost) {
    for (int i = 0; i < 63; ++i) {
        type_key(0x1E61);
        wait_ticks(5);
        ASSERT_EQ(program_reads(), 0x1E61);
    }
    // DOS busy (InDOS set): the key task waits five ticks for it, then keeps
    // the full block and lets the key through.
    pc().set_in_dos(1);
    ticking = true;
    type_key(0x3062);
    const uint32_t before = pc().tick_count();
    EXPECT_EQ(program_reads(), 0x3062);
    EXPECT_GE(pc().tick_count() - before, 5u);
    EXPECT_EQ(read_host("REC.QXD").size(), 256u);
    for (uint16_t key : {0x2E63, 0x2064}) {
        type_key(key);
        EXPECT_EQ(program_reads(), key);
    }
    EXPECT_EQ(read_host("REC.QXD").size(), 256u);
    pc().set_in_dos(0);
    type_key(0x1265);
    EXPECT_EQ(program_reads(), 0x1265);
    EXPECT_EQ(read_host("REC.QXD").size(), 256u + 512u) << "written at the next key with DOS free";
    engine::exit_recording();
    const auto written = records();
    ASSERT_EQ(kinds(written), std::string(67, 'K') + "Z");
    const uint16_t tail[] = {0x3062, 0x2E63, 0x2064, 0x1265};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(script::key_word_of(written[63 + i]), tail[i]);
}

TEST_F(recorder_in_the_key_task, keys_typed_into_the_popup_are_neither_recorded_nor_given_to_the_program) {
    type_key(0x1E61);
    wait_ticks(7);
    EXPECT_EQ(program_reads(), 0x1E61);
    // The hot key's task with keys for the popup: an unknown one, then Esc.
    type_key(0x2D78);
    type_key(key_esc);
    engine::hot_key_body(0x0614);
    EXPECT_TRUE(error_tune_heard());
    EXPECT_FALSE(key_waiting());
    type_key(0x3062);
    wait_ticks(6);
    EXPECT_EQ(program_reads(), 0x3062);
    engine::exit_recording();
    const auto written = records();
    ASSERT_EQ(kinds(written), "KKZ");
    EXPECT_EQ(script::key_word_of(written[1]), 0x3062);
}

class recorder_writes_that_fail : public recorder_fixture {
protected:
    // qxdtool's problems with the script as it is on disk.
    std::vector<qxdtool::problem> check() const {
        const std::string script = read_host("REC.QXD");
        const std::string screen = read_host("REC.SCN");
        const qxdtool::bytes script_bytes(script.begin(), script.end());
        const qxdtool::bytes screen_bytes(screen.begin(), screen.end());
        return qxdtool::check_files("REC.QXD", script_bytes, "REC.scn", host_exists("REC.SCN") ? &screen_bytes : nullptr);
    }
};

TEST_F(recorder_writes_that_fail, a_full_disk_cuts_the_script_back_to_its_last_whole_block) {
    for (int i = 0; i < 64; ++i) key_after(5, 0x1E61);
    // Room for 300 bytes of the next block only.
    pc().set_disk_space(256 + 512 + 300 - read_host("REC.QXD").size());
    for (int i = 0; i < 64; ++i) key_after(5, 0x3062);
    EXPECT_TRUE(error_tune_heard());
    EXPECT_EQ(read_host("REC.QXD").size(), 256u + 512u);
    key_after(5, 0x2E63);
    engine::exit_recording();
    EXPECT_EQ(read_host("REC.QXD").size(), 256u + 512u) << "nothing more goes into a script cut back";
    EXPECT_EQ(kinds(records()), std::string(64, 'K'));
    const auto problems = check();
    ASSERT_EQ(problems.size(), 1u) << problems[0].message;
    EXPECT_NE(problems[0].message.find("end record"), std::string::npos) << problems[0].message;
}

TEST_F(recorder_writes_that_fail, a_script_that_refuses_writes_keeps_its_header) {
    // The handle is read-only, as a script made read-only behind the
    // recorder's back would be.
    engine::reset_recorder();
    const uint16_t handle = kernel::open_file_for_reading(engine::file_name);
    ASSERT_EQ(kernel::dos_error, 0);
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
    begin("OLD.QXD");
    EXPECT_FALSE(host_exists("OLD.scn"));
}

TEST_F(recorder, exit_recording_arms_the_removal_that_the_hot_key_then_asks_for) {
    key_after(5, 0x1E61);
    engine::exit_recording();
    EXPECT_TRUE(engine::recording_ended());
    EXPECT_EQ(kernel::read_kernel_requests() & kernel::request_unload_bit, 0);
    engine::hot_key_body(0x0614);
    EXPECT_NE(kernel::read_kernel_requests() & kernel::request_unload_bit, 0);
}

}  // namespace
