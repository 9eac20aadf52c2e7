// Tasks on the simulated PC: waiting for DOS with both ways of resumption,
// the one stack pool, and the break handlers a running task gets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/unit/kernel/resident_fixture.h"
#include "vellimar/kernel/dos_services.h"

namespace {

using platform::sim::pc;

struct wait_outcome {
    uint16_t result;
    uint32_t tick;  // ticks since the task started
    friend bool operator==(const wait_outcome&, const wait_outcome&) = default;
};

std::function<void()> timer_body;
uint32_t task_start_tick = 0;
std::vector<wait_outcome> outcomes;
bool timer_task_ended = false;

uint16_t run_timer_body(uint16_t) {
    task_start_tick = pc().tick_count();
    if (timer_body) timer_body();
    timer_task_ended = true;
    return 0;
}

void wait_and_note(uint16_t count) {
    uint16_t result = kernel::wait_for_dos(count);
    outcomes.push_back({result, pc().tick_count() - task_start_tick});
}

void raise_idle() {
    platform::biosregs r;
    platform::initregs(r);
    platform::intcall(0x28, r, r);  // INT 28h: DOS idle, as a console wait calls it
}

class TasksTest : public ::testing::Test {
protected:
    void SetUp() override {
        kernel_test::start_kernel();
        timer_body = nullptr;
        outcomes.clear();
        timer_task_ended = false;
        kernel::install_timer_task(run_timer_body, kernel::task_pool_bytes, 0x01);
        kernel::hook_dos_idle();
        kernel::write_active_mask(0);
    }

    // Starts the timer task on the next tick.
    static void start_timer_task() {
        kernel::schedule_event(0);
        pc().advance_ticks(1);
    }
};

TEST_F(TasksTest, WaitForDosAnswersAtOnceOrAfterSuspension) {
    enum class then { nothing, free_dos, idle_call };
    struct row {
        const char* what;
        uint8_t in_dos;
        uint16_t count;
        then event;  // what happens after two ticks of waiting
        wait_outcome expected;
        kernel::resumption path;
    };
    using kernel::resumption;
    const row table[] = {
        {"DOS free", 0, 5, then::nothing, {0, 0}, resumption::none},
        {"count 0 while busy", 1, 0, then::nothing, {1, 0}, resumption::none},
        {"busy for five ticks", 1, 5, then::nothing, {1, 5}, resumption::count_ran_out},
        {"DOS frees", 1, 5, then::free_dos, {0, 3}, resumption::tick},
        {"the idle call comes", 1, 5, then::idle_call, {0, 2}, resumption::dos_idle},
    };
    for (const row& r : table) {
        SetUp();
        pc().set_in_dos(r.in_dos);
        timer_body = [count = r.count] { wait_and_note(count); };
        start_timer_task();
        bool suspended = outcomes.empty();
        if (suspended) {
            EXPECT_EQ(kernel::read_active_mask(), 0x80) << r.what;
            EXPECT_EQ(kernel::read_kernel_requests(), 0x80) << r.what;
        }
        pc().advance_ticks(2);
        if (r.event == then::free_dos) pc().set_in_dos(0);
        if (r.event == then::idle_call) raise_idle();
        pc().advance_ticks(10);
        EXPECT_EQ(outcomes, std::vector<wait_outcome>{r.expected}) << r.what;
        EXPECT_EQ(kernel::last_resumption(), r.path) << r.what;
        EXPECT_TRUE(timer_task_ended) << r.what;
        EXPECT_EQ(kernel::read_active_mask(), 0) << r.what;
        EXPECT_EQ(kernel::read_kernel_requests(), 0) << r.what;
    }
}

TEST_F(TasksTest, ATaskResumedFromTheIdleCallMayUseDosUntilItEnds) {
    struct row {
        const char* what;
        bool resume_by_idle;
        std::vector<wait_outcome> expected;
    };
    const row table[] = {
        {"resumed from the idle call", true, {{0, 2}, {0, 2}, {0, 2}}},
        // A task resumed by the timer is still bound by the busy word.
        {"resumed by the timer", false, {{1, 5}, {1, 5}}},
    };
    for (const row& r : table) {
        SetUp();
        pc().set_in_dos(1);
        timer_body = [&r] {
            wait_and_note(5);
            wait_and_note(0);
            if (r.resume_by_idle) wait_and_note(5);
        };
        start_timer_task();
        pc().advance_ticks(2);
        if (r.resume_by_idle) raise_idle();
        pc().advance_ticks(10);
        EXPECT_EQ(outcomes, r.expected) << r.what;
        EXPECT_TRUE(timer_task_ended) << r.what;
    }
}

TEST_F(TasksTest, TheWaitKeepsTheEventsCountTrue) {
    // A task that waits three ticks and then asks to run 4 ticks after its
    // start runs again one tick after it was resumed.
    pc().set_in_dos(1);
    std::vector<uint32_t> runs;
    timer_body = [&runs] {
        runs.push_back(pc().tick_count());
        if (runs.size() == 1) {
            kernel::schedule_event(4);
            kernel::wait_for_dos(3);
        }
    };
    uint32_t start = pc().tick_count();
    start_timer_task();
    pc().advance_ticks(20);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0] - start, 1u);
    EXPECT_EQ(runs[1] - start, 5u);
}

// A key task for the pool test.
std::vector<uint16_t> offered_keys;
uint16_t record_key(uint16_t key) {
    offered_keys.push_back(key);
    kernel::release_key();
    return 0;
}

TEST_F(TasksTest, ThePoolRefusesASecondTaskWhileOneWaits) {
    offered_keys.clear();
    kernel::install_key_task(record_key, kernel::task_pool_bytes, kernel::key_refusal);
    kernel::recording_on();
    pc().set_in_dos(1);
    timer_body = [] {
        wait_and_note(3);
        // From inside the task as well: no stack for anyone else.
        platform::disable_interrupts();
        EXPECT_FALSE(kernel::activate_task(kernel::task_kind::key, 0x1E61));
        platform::enable_interrupts();
    };
    start_timer_task();
    ASSERT_EQ(kernel::read_active_mask(), 0x80) << "the timer task waits and holds the pool";

    // The key hook's mask lets it try while a task only waits; the pool
    // refuses, so the program under test sees no key yet.
    pc().type_char('a');
    uint16_t key = 0xFFFF;
    EXPECT_FALSE(kernel_test::call_key_service(0x01, key));
    EXPECT_EQ(key, 0);
    EXPECT_TRUE(offered_keys.empty());

    pc().advance_ticks(3);
    EXPECT_TRUE(timer_task_ended);
    EXPECT_TRUE(offered_keys.empty()) << "the refused activation changed nothing";
    EXPECT_TRUE(kernel_test::call_key_service(0x01, key));
    EXPECT_EQ(key, 0x1E61);
    EXPECT_EQ(offered_keys, std::vector<uint16_t>{0x1E61});
}

// Handlers that tell the program under test's break handlers from the
// substitutes. The substitutes are three bytes of real-mode code in the
// PSP; the simulated CPU runs C++ at their address that does what they do.
std::vector<std::string> break_calls;

void install_break_handlers() {
    break_calls.clear();
    uint16_t psp = platform::psp_segment();
    pc().install_code_at({0x7D, psp}, [](platform::biosregs& r) {
        r.al = 3;  // MOV AL,3 / IRET: fail the call
        break_calls.push_back("substitute fail");
    });
    pc().install_code_at({0x7F, psp}, [](platform::biosregs&) { break_calls.push_back("substitute ignore"); });
    for (uint8_t vector : std::initializer_list<uint8_t>{0x1B, 0x23, 0x24})
        pc().set_vector(vector, pc().install_code([vector](platform::biosregs& r) {
            r.al = 0;  // the program's own choice: ignore, or end the program
            break_calls.push_back("program " + std::to_string(vector));
        }));
}

std::vector<uint8_t> raise_breaks() {
    std::vector<uint8_t> answers;
    for (uint8_t vector : std::initializer_list<uint8_t>{0x1B, 0x23, 0x24}) {
        platform::biosregs r;
        platform::initregs(r);
        r.al = 0xAA;
        platform::intcall(vector, r, r);
        answers.push_back(r.al);
    }
    return answers;
}

TEST_F(TasksTest, BreaksAndCriticalErrorsDuringATaskReachTheSubstitutes) {
    install_break_handlers();
    platform::far_ptr psp_code{0x7D, platform::psp_segment()};
    EXPECT_EQ(platform::peek8(psp_code), 0xB0);
    EXPECT_EQ(platform::peek8(psp_code.advanced(1)), 0x03);
    EXPECT_EQ(platform::peek8(psp_code.advanced(2)), 0xCF);

    const std::vector<std::string> substitutes = {"substitute ignore", "substitute ignore", "substitute fail"};
    const std::vector<std::string> program = {"program 27", "program 35", "program 36"};
    pc().set_in_dos(1);
    timer_body = [&] {
        EXPECT_EQ(raise_breaks(), (std::vector<uint8_t>{0xAA, 0xAA, 3}));
        EXPECT_EQ(break_calls, substitutes) << "before the wait";
        break_calls.clear();
        wait_and_note(2);
        EXPECT_EQ(raise_breaks(), (std::vector<uint8_t>{0xAA, 0xAA, 3}));
        EXPECT_EQ(break_calls, substitutes) << "after the resumption";
        break_calls.clear();
    };
    start_timer_task();
    // While the task waits the program under test runs with its own.
    EXPECT_EQ(raise_breaks(), (std::vector<uint8_t>{0, 0, 0}));
    EXPECT_EQ(break_calls, program) << "during the wait";
    break_calls.clear();
    pc().advance_ticks(5);
    ASSERT_TRUE(timer_task_ended);
    EXPECT_EQ(raise_breaks(), (std::vector<uint8_t>{0, 0, 0}));
    EXPECT_EQ(break_calls, program) << "after the task";
}

TEST_F(TasksTest, SwitchingToTheOwnPspAndBack) {
    timer_body = [] {
        platform::biosregs r;
        platform::initregs(r);
        r.ah = 0x50;  // the program under test's PSP is current
        r.bx = 0x2345;
        platform::intcall(0x21, r, r);
        uint16_t previous = kernel::switch_to_own_psp();
        EXPECT_EQ(previous, 0x2345);
        platform::initregs(r);
        r.ah = 0x51;
        platform::intcall(0x21, r, r);
        EXPECT_EQ(r.bx, platform::psp_segment());
        kernel::set_current_psp(previous);
        platform::initregs(r);
        r.ah = 0x51;
        platform::intcall(0x21, r, r);
        EXPECT_EQ(r.bx, 0x2345);
    };
    start_timer_task();
    EXPECT_TRUE(timer_task_ended);
}

}  // namespace
