// The program's reads on the simulated PC: counted while they last, gone
// however the program leaves them, and the end of each one an idle point.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/unit/kernel/resident_fixture.h"
#include "vellimar/kernel/console_reads.h"
#include "vellimar/screen/keyboard.h"

namespace {

using platform::sim::pc;

constexpr uint16_t reader_stack = 0xFF00;
constexpr platform::far_ptr terminate_address_field{0x0A, platform::sim::program_psp_segment};

struct activation {
    bool dos_turn;
    uint16_t dos_answer;  // wait_for_dos(0) inside it, or the wait's answer
    friend bool operator==(const activation&, const activation&) = default;
};

std::vector<activation> activations;
std::function<void(uint16_t)> timer_body;

uint16_t run_timer_body(uint16_t argument) {
    activations.push_back({argument == kernel::dos_turn_argument, kernel::wait_for_dos(0)});
    if (timer_body) timer_body(argument);
    return 0;
}

platform::far_ptr read_far(platform::far_ptr at) { return {platform::peek16(at), platform::peek16(at.advanced(2))}; }

// INT 21h as the program under test calls it, from its stack at `sp`.
void call_dos(platform::biosregs& r, uint16_t sp) {
    r._sp = sp;
    platform::intcall(0x21, r, r);
}

std::string read_line(uint16_t sp = reader_stack) {
    char line[32] = {};
    const platform::far_ptr buffer = platform::to_far(line);
    platform::biosregs r;
    platform::initregs(r);
    r.ah = 0x3F;  // INT 21h AH=3Fh: read from standard input
    r.cx = sizeof line;
    r.ds = buffer.seg;
    r.dx = buffer.off;
    call_dos(r, sp);
    return std::string(line, r.ax);
}

void ask_dos_version(uint16_t sp) {
    platform::biosregs r;
    platform::initregs(r);
    r.ah = 0x30;  // INT 21h AH=30h: DOS version
    call_dos(r, sp);
}

struct jumped_away {};

class ConsoleReadsTest : public ::testing::Test {
protected:
    void SetUp() override {
        kernel_test::start_kernel();
        activations.clear();
        timer_body = nullptr;
        kernel::install_timer_task(run_timer_body, kernel::task_pool_bytes, 0x01);
        kernel::hook_dos_service();
        kernel::hook_dos_idle();
        kernel::write_active_mask(0);
        // Where DOS goes when the program ends: the parent's code.
        parent_resumed = false;
        parent = pc().install_code([this](platform::biosregs&) { parent_resumed = true; });
        platform::poke16(terminate_address_field, parent.off);
        platform::poke16(terminate_address_field.advanced(2), parent.seg);
    }

    static void start_timer_task() {
        kernel::schedule_event(0);
        pc().advance_ticks(1);
    }

    platform::far_ptr parent;
    bool parent_resumed = false;
};

TEST_F(ConsoleReadsTest, AReadIsCountedAndHoldsTheTerminateAddressOnlyWhileItLasts) {
    uint16_t reads_during = 0;
    platform::far_ptr terminate_during{};
    pc().on_idle([&] {
        reads_during = kernel::console_reads_in_progress();
        terminate_during = read_far(terminate_address_field);
        pc().type_text("x\r");
    });
    EXPECT_EQ(read_line(), "x\r\n");
    EXPECT_EQ(reads_during, 1);
    EXPECT_EQ(terminate_during, platform::hook_entry(kernel::hook_slot::program_end));
    EXPECT_EQ(kernel::console_reads_in_progress(), 0);
    EXPECT_EQ(read_far(terminate_address_field), parent);
}

TEST_F(ConsoleReadsTest, AProgramEndedInsideItsReadLeavesNoReadBehind) {
    // Ctrl-C or a critical error answered Abort: DOS goes to the terminate
    // address and the read never returns.
    pc().on_idle([] { pc().end_program_inside_call(0); });
    EXPECT_THROW(read_line(), platform::sim::program_ended);
    EXPECT_TRUE(parent_resumed);
    EXPECT_EQ(kernel::console_reads_in_progress(), 0);
    EXPECT_EQ(pc().vector(0x22), parent);
    // Nothing holds the unload any more.
    kernel::request_unload();
    pc().advance_ticks(1);
    EXPECT_EQ(platform::peek16({0x100, platform::psp_segment()}), kernel::dead_magic);
}

TEST_F(ConsoleReadsTest, AReadItsProgramLeftIsForgottenAtTheProgramsNextCallFromThatStack) {
    // The program's break handler jumps back into its main loop.
    pc().on_idle([] { throw jumped_away{}; });
    EXPECT_THROW(read_line(), jumped_away);
    EXPECT_EQ(kernel::console_reads_in_progress(), 1);
    // A call from deeper down, or from another stack, may lie inside the read.
    ask_dos_version(reader_stack - 0x100);
    EXPECT_EQ(kernel::console_reads_in_progress(), 1);
    ask_dos_version(reader_stack);
    EXPECT_EQ(kernel::console_reads_in_progress(), 0);
    EXPECT_EQ(read_far(terminate_address_field), parent);
}

TEST_F(ConsoleReadsTest, NestedReadsEndNewestFirst) {
    uint16_t reads_inside = 0;
    int depth = 0;
    pc().on_idle([&] {
        if (depth++ == 0) {
            // Another reader inside the first read, on a deeper stack.
            EXPECT_EQ(read_line(reader_stack - 0x200), "in\r\n");
            reads_inside = kernel::console_reads_in_progress();
            pc().type_text("out\r");
        } else {
            pc().type_text("in\r");
        }
    });
    EXPECT_EQ(read_line(), "out\r\n");
    EXPECT_EQ(reads_inside, 1);
    EXPECT_EQ(kernel::console_reads_in_progress(), 0);
}

TEST_F(ConsoleReadsTest, DosIsBusyDuringAReadAndMoreSoOnceItHasTakenAKey) {
    std::vector<bool> busy;
    int polls = 0;
    pc().on_idle([&] {
        EXPECT_TRUE(kernel::dos_busy());
        busy.push_back(kernel::dos_busy_with_a_read_that_took_keys());
        if (polls++ == 0) pc().type_text("a");
        if (polls == 2) {
            // Taken once round the buffer: the head is back where it was.
            for (int i = 0; i < 15; ++i) pc().type_text("b");
        }
        if (polls == 3) pc().type_text("\r");
    });
    EXPECT_EQ(read_line(), "a" + std::string(15, 'b') + "\r\n");
    EXPECT_EQ(busy, (std::vector<bool>{false, true, true}));
    EXPECT_FALSE(kernel::dos_busy());
    EXPECT_FALSE(kernel::dos_busy_with_a_read_that_took_keys());
}

TEST_F(ConsoleReadsTest, KeysThatAPopupReadsBelowTheKeyHookAreNotTakenByTheRead) {
    // The route the key task's installer gives the front end's key routines;
    // the console read here asks the BIOS itself, so that it waits as DOS does.
    const platform::far_ptr bios = pc().vector(0x16);
    kernel::install_key_task([](uint16_t) -> uint16_t { return 0; }, kernel::task_pool_bytes, kernel::key_refusal);
    pc().set_vector(0x16, bios);
    std::vector<bool> busy;
    int polls = 0;
    pc().on_idle([&] {
        busy.push_back(kernel::dos_busy_with_a_read_that_took_keys());
        if (polls++ == 0) {
            pc().type_text("pq");
            EXPECT_EQ(screen::get_key(), 0x1970);
            EXPECT_EQ(screen::get_key(), 0x1071);
            busy.push_back(kernel::dos_busy_with_a_read_that_took_keys());
            pc().type_text("a");
        } else if (polls == 2) {
            pc().type_text("\r");
        }
    });
    EXPECT_EQ(read_line(), "a\r\n");
    EXPECT_EQ(busy, (std::vector<bool>{false, false, true}));
}

TEST_F(ConsoleReadsTest, ATaskWaitingForDosResumesAtTheEndOfTheRead) {
    timer_body = [](uint16_t) { activations.push_back({false, kernel::wait_for_dos(50)}); };
    bool resumed_before_the_program = false;
    int polls = 0;
    pc().on_idle([&] {
        if (polls++ == 0) {
            pc().type_text("a");
        } else if (polls == 2) {
            start_timer_task();  // the read has taken a key: the task suspends in its wait
            pc().type_text("x\r");
        }
    });
    EXPECT_EQ(read_line(), "ax\r\n");
    resumed_before_the_program = activations.size() == 2;
    EXPECT_TRUE(resumed_before_the_program);
    EXPECT_EQ(activations, (std::vector<activation>{{false, 1}, {false, 0}}));
    EXPECT_EQ(kernel::last_resumption(), kernel::resumption::dos_left);
}

TEST_F(ConsoleReadsTest, ADosTurnComesAtTheEndOfTheReadOrAtTheIdleCall) {
    timer_body = [](uint16_t argument) {
        if (argument != kernel::dos_turn_argument) kernel::request_dos_turn();
    };
    int polls = 0;
    pc().on_idle([&] {
        if (polls++ == 0) {
            pc().type_text("a");
        } else if (polls == 2) {
            start_timer_task();
            pc().type_text("x\r");
        }
    });
    read_line();
    EXPECT_EQ(activations, (std::vector<activation>{{false, 1}, {true, 0}}));

    // A DOS that sets InDOS and calls INT 28h while it waits for a key.
    activations.clear();
    pc().set_in_dos(1);
    start_timer_task();
    pc().advance_ticks(3);
    EXPECT_EQ(activations.size(), 1u);
    platform::biosregs r;
    platform::initregs(r);
    platform::intcall(0x28, r, r);  // INT 28h: DOS idle
    EXPECT_EQ(activations, (std::vector<activation>{{false, 1}, {true, 0}}));
    EXPECT_EQ(kernel::read_kernel_requests(), 0);
}

}  // namespace
