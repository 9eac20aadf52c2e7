// The hot-key hook and the key hook on the simulated PC: what reaches the
// BIOS, what starts a task, and the order in which a key is offered.
#include <gtest/gtest.h>

#include <vector>

#include "platform/ports.h"
#include "tests/unit/kernel/resident_fixture.h"
#include "vellimar/screen/keyboard.h"

namespace {

using platform::sim::pc;

std::vector<uint16_t> task_arguments;
std::vector<uint8_t> bios_scan_codes;  // what the BIOS INT 09h handler read
std::function<void()> during_task;

uint16_t note_task(uint16_t argument) {
    task_arguments.push_back(argument);
    if (during_task) during_task();
    return 0;
}

class HotKeyTest : public ::testing::Test {
protected:
    void install(std::vector<uint16_t> hot_keys) {
        kernel_test::start_kernel();
        task_arguments.clear();
        bios_scan_codes.clear();
        during_task = nullptr;
        kernel_test::spy_on_vector(0x09, [](platform::biosregs&) {
            bios_scan_codes.push_back(platform::inb(platform::ports::keyboard_data));
        });
        hot_keys.push_back(0);
        kernel::install_hot_key_task(hot_keys.data(), note_task, kernel::task_pool_bytes, 0x7F);
        kernel::write_active_mask(0);
    }
};

TEST_F(HotKeyTest, ScanTableHoldsTwoMasksPerKeyAndTheThirdReplacesTheSecond) {
    install({0x0614, 0x0414, 0x0814, 0x0748, 0x0080, 0x0515});
    EXPECT_EQ(kernel::read_scan_entry(0x14), 0x86);
    EXPECT_EQ(kernel::read_scan_entry(0x48), 0xF7);
    // The list ends at the word whose scan code is 80h.
    EXPECT_EQ(kernel::read_scan_entry(0x15), 0xFF);
    EXPECT_EQ(kernel::read_scan_entry(0x00), 0xFF);
}

TEST_F(HotKeyTest, MatchesOnTheLowFourShiftBitsAndSwallowsOnlyTheMatchingMake) {
    struct row {
        const char* what;
        uint8_t flags;
        uint8_t scan;
        bool extended;
        uint16_t argument;  // 0: no match, the make reaches the BIOS
    };
    const row table[] = {
        {"Ctrl+LShift+T", 0x06, 0x14, false, 0x0614},  {"with Caps Lock", 0x46, 0x14, false, 0x0614},
        {"with Num Lock", 0x26, 0x14, false, 0x0614},  {"with Scroll Lock and Insert", 0x96, 0x14, false, 0x0614},
        {"both Shifts", 0x07, 0x14, false, 0},         {"with Alt", 0x0E, 0x14, false, 0},
        {"Ctrl+T only", 0x04, 0x14, false, 0},         {"all four shift keys, no second hot key", 0x0F, 0x14, false, 0},
        {"other key", 0x06, 0x15, false, 0},           {"grey Up with Ctrl adds both Shifts", 0x04, 0x48, true, 0x0748},
        {"keypad Up with Ctrl", 0x04, 0x48, false, 0}, {"grey Up with Ctrl and Alt", 0x0C, 0x48, true, 0},
    };
    for (const row& r : table) {
        install({0x0614, 0x0748});
        kernel_test::set_shift_flags(r.flags);
        if (r.extended) pc().press_scan(0xE0);
        pc().press_scan(r.scan);
        pc().press_scan(uint8_t(r.scan | 0x80));
        std::vector<uint8_t> expected_bios;
        if (r.extended) expected_bios.push_back(0xE0);
        if (r.argument == 0) expected_bios.push_back(r.scan);
        expected_bios.push_back(uint8_t(r.scan | 0x80));
        EXPECT_EQ(bios_scan_codes, expected_bios) << r.what;
        EXPECT_EQ(task_arguments, r.argument ? std::vector<uint16_t>{r.argument} : std::vector<uint16_t>{}) << r.what;
    }
}

TEST_F(HotKeyTest, TheHookAcknowledgesTheSwallowedKeyItself) {
    install({0x0614});
    kernel_test::set_shift_flags(0x06);
    pc().set_port(platform::ports::pic_command, 0);
    pc().set_port(platform::ports::keyboard_command, 0);
    pc().press_scan(0x14);
    EXPECT_TRUE(bios_scan_codes.empty());
    EXPECT_EQ(pc().port_value(platform::ports::keyboard_command), 0xAE);
    EXPECT_EQ(pc().port_value(platform::ports::pic_command), 0x20);
    EXPECT_TRUE(kernel_test::bios_buffer_empty());
}

TEST_F(HotKeyTest, ASecondPressWhileTheTaskRunsIsDropped) {
    install({0x0614});
    kernel_test::set_shift_flags(0x06);
    during_task = [] {
        during_task = nullptr;
        pc().press_scan(0x14);  // arrives while the first press's task runs
        EXPECT_EQ(task_arguments.size(), 1u) << "no second task inside the first";
    };
    pc().press_scan(0x14);
    EXPECT_EQ(task_arguments, std::vector<uint16_t>{0x0614});
    EXPECT_TRUE(bios_scan_codes.empty()) << "the dropped press is swallowed, not passed on";
    EXPECT_EQ(kernel::read_active_mask(), 0);
    pc().press_scan(0x14);
    EXPECT_EQ(task_arguments.size(), 2u) << "the next press after the task is taken";
}

TEST_F(HotKeyTest, RefusedWhileTransient) {
    install({0x0614});
    kernel::write_active_mask(kernel::all_tasks_refused);
    kernel_test::set_shift_flags(0x06);
    pc().press_scan(0x14);
    EXPECT_TRUE(task_arguments.empty());
    EXPECT_TRUE(bios_scan_codes.empty());
}

// The key hook in record mode, with a key task that notes each key and
// whether the program under test could already have read it.
std::vector<uint16_t> offered_keys;
bool offered_after_program_took_it = false;
int status_polls = 0;

uint16_t record_key(uint16_t key) {
    offered_keys.push_back(key);
    if (kernel_test::bios_buffer_empty()) offered_after_program_took_it = true;
    kernel::release_key();
    return 0;
}

class KeyHookTest : public ::testing::Test {
protected:
    void SetUp() override {
        kernel_test::start_kernel();
        offered_keys.clear();
        offered_after_program_took_it = false;
        status_polls = 0;
        kernel_test::spy_on_vector(0x16, [](platform::biosregs& r) {
            if (r.ah != 0x01 && r.ah != 0x11) return;
            if (++status_polls > 1000) throw std::runtime_error("the key hook polls without end");
            if (on_status_poll) on_status_poll();
        });
        on_status_poll = nullptr;
        kernel::install_key_task(record_key, kernel::task_pool_bytes, kernel::key_refusal);
        kernel::recording_on();
        kernel::write_active_mask(0);
    }
    static inline std::function<void()> on_status_poll;
};

TEST_F(KeyHookTest, APollingProgramThatNeverReadsHasEachKeyOfferedOnce) {
    struct family {
        uint8_t status, read;
    };
    for (family f : {family{0x01, 0x00}, family{0x11, 0x10}}) {
        SetUp();
        uint16_t key = 0;
        EXPECT_FALSE(kernel_test::call_key_service(f.status, key));
        // With no key waiting the stub passes the call on: the BIOS's own
        // answer, which leaves AX as it was.
        EXPECT_EQ(key, f.status << 8);
        pc().type_char('a');
        for (int poll = 0; poll < 5; ++poll) {
            ASSERT_TRUE(kernel_test::call_key_service(f.status, key)) << "poll " << poll;
            EXPECT_EQ(key, 0x1E61);
        }
        // A key typed behind the first stays behind it until a read.
        pc().type_char('b');
        ASSERT_TRUE(kernel_test::call_key_service(f.status, key));
        EXPECT_EQ(key, 0x1E61);
        EXPECT_EQ(offered_keys, std::vector<uint16_t>{0x1E61}) << "status " << int(f.status);

        EXPECT_EQ(kernel_test::read_key(f.read), 0x1E61);
        ASSERT_TRUE(kernel_test::call_key_service(f.status, key));
        EXPECT_EQ(key, 0x3062);
        ASSERT_TRUE(kernel_test::call_key_service(f.status, key));
        EXPECT_EQ(offered_keys, (std::vector<uint16_t>{0x1E61, 0x3062})) << "status " << int(f.status);
        EXPECT_FALSE(offered_after_program_took_it);
    }
}

TEST_F(KeyHookTest, AReadBlocksUntilTheKeyTaskHasRun) {
    // Another task holds the processor: the key must stay hidden from the
    // reader until the key task can take it.
    kernel::write_active_mask(0x02);
    on_status_poll = [] {
        if (status_polls == 5) kernel::write_active_mask(0);
    };
    pc().type_char('a');
    EXPECT_EQ(kernel_test::read_key(0x00), 0x1E61);
    EXPECT_GE(status_polls, 5);
    EXPECT_EQ(offered_keys, std::vector<uint16_t>{0x1E61});
    EXPECT_FALSE(offered_after_program_took_it);

    // A status call in the same situation reports no key at all.
    kernel::write_active_mask(0x02);
    pc().type_char('b');
    uint16_t key = 0xFFFF;
    EXPECT_FALSE(kernel_test::call_key_service(0x01, key));
    EXPECT_EQ(key, 0);
    EXPECT_EQ(offered_keys.size(), 1u);
}

uint16_t record_key_after_a_wait(uint16_t key) {
    offered_keys.push_back(key);
    kernel::wait_for_dos(3);
    kernel::release_key();
    return 0;
}

TEST_F(KeyHookTest, AKeyReleasedWhileTheHookAsksForItsStatusIsNotOfferedAgain) {
    // The key task waits for a busy DOS (a console read asked for the key);
    // the tick that ends its wait comes while the hook polls the BIOS.
    kernel::install_key_task(record_key_after_a_wait, kernel::task_pool_bytes, kernel::key_refusal);
    kernel::hook_timer();
    pc().set_in_dos(1);
    on_status_poll = [] { pc().advance_ticks(1); };
    pc().type_char('a');
    pc().type_char('b');
    EXPECT_EQ(kernel_test::read_key(0x10), 0x1E61);
    EXPECT_EQ(kernel_test::read_key(0x10), 0x3062);
    EXPECT_EQ(offered_keys, (std::vector<uint16_t>{0x1E61, 0x3062}));
}

TEST_F(KeyHookTest, AReadWaitsForAKeyOutsideTheBiosAndOffersIt) {
    on_status_poll = [] {
        if (status_polls == 3) pc().type_char('q');
    };
    EXPECT_EQ(kernel_test::read_key(0x10), 0x1071);
    EXPECT_EQ(offered_keys, std::vector<uint16_t>{0x1071});
}

TEST_F(KeyHookTest, NotRecordingPassesKeysWithoutOfferingThem) {
    kernel::recording_off();
    uint16_t key = 0;
    EXPECT_FALSE(kernel_test::call_key_service(0x01, key));
    pc().type_char('a');
    EXPECT_TRUE(kernel_test::call_key_service(0x01, key));
    EXPECT_EQ(kernel_test::read_key(0x00), 0x1E61);
    // Recording switched on while a read waits: the key that comes is offered.
    on_status_poll = [] {
        if (status_polls == 4) kernel::recording_on();
        if (status_polls == 6) pc().type_char('z');
    };
    EXPECT_EQ(kernel_test::read_key(0x00), 0x2C7A);
    EXPECT_EQ(offered_keys, std::vector<uint16_t>{0x2C7A});
}

TEST_F(KeyHookTest, OtherFunctionsPassUntouched) {
    pc().type_char('a');
    platform::biosregs r;
    platform::initregs(r);
    r.ah = 0x05;  // INT 16h AH=05h: store a key
    r.cx = 0x3062;
    platform::intcall(0x16, r, r);
    EXPECT_EQ(r.al, 0);
    EXPECT_TRUE(offered_keys.empty());
}

TEST_F(KeyHookTest, TheFrontEndsKeyRoutinesBypassTheHook) {
    pc().type_char('a');
    EXPECT_EQ(screen::key_waiting(), 0x1E61);
    EXPECT_EQ(screen::get_key(), 0x1E61);
    screen::enhanced_keyboard = true;
    pc().type_char('b');
    EXPECT_EQ(screen::get_key(), 0x3062);
    screen::enhanced_keyboard = false;
    EXPECT_TRUE(offered_keys.empty()) << "a popup's keys are not the program's";
    EXPECT_EQ(screen::key_waiting(), screen::no_key);

    // The program under test still goes through the hook.
    pc().type_char('c');
    EXPECT_EQ(kernel_test::read_key(0x00), 0x2E63);
    EXPECT_EQ(offered_keys, std::vector<uint16_t>{0x2E63});

    // Without the route the same routines would be recorded.
    screen::route_key_service(nullptr);
    pc().type_char('d');
    EXPECT_EQ(screen::get_key(), 0x2064);
    EXPECT_EQ(offered_keys.size(), 2u);
}

// A copy that moves its code takes its vectors along; a handler that a
// later program put in front of one of them is not ours to move.
TEST(MoveVectors, OnlyTheVectorsHoldingThisCopysHandlersGoToTheNewCodeSegment) {
    kernel_test::start_kernel();
    kernel::hook_timer();
    kernel::hook_dos_service();
    kernel::hook_dos_idle();
    const platform::far_ptr later = pc().install_code([](platform::biosregs&) {});
    pc().set_vector(0x28, later);
    const platform::far_ptr timer = pc().vector(0x08), dos = pc().vector(0x21), keyboard = pc().vector(0x09);
    const uint16_t moved_to = 0xD011;
    kernel::move_vectors(platform::code_segment(), moved_to);
    EXPECT_EQ(pc().vector(0x08), (platform::far_ptr{timer.off, moved_to}));
    EXPECT_EQ(pc().vector(0x21), (platform::far_ptr{dos.off, moved_to}));
    EXPECT_EQ(pc().vector(0x28), later);
    EXPECT_EQ(pc().vector(0x09), keyboard);
}

}  // namespace
