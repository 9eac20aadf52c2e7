// platform/tasks.h on the host: a task runs on a host stack of its own
// through ucontext, since the kernel's 600-byte pool is far too small for
// host code; the kernel still accounts for the pool itself.
#include "platform/tasks.h"

#include <ucontext.h>

#include <exception>
#include <stdexcept>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace platform {

namespace {

// AddressSanitizer tracks one stack per thread: each switch tells it which
// stack runs next, else it takes the task's frames for overflows.
#if defined(__SANITIZE_ADDRESS__)
void start_switch(void** fake_stack, const void* bottom, size_t size) {
    __sanitizer_start_switch_fiber(fake_stack, bottom, size);
}
void finish_switch(void* fake_stack, const void** old_bottom, size_t* old_size) {
    __sanitizer_finish_switch_fiber(fake_stack, old_bottom, old_size);
}
#else
void start_switch(void**, const void*, size_t) {}
void finish_switch(void*, const void**, size_t*) {}
#endif

constexpr size_t host_stack_bytes = 512 * 1024;
alignas(16) char host_stack[host_stack_bytes];

ucontext_t task_context;
ucontext_t return_context;  // whoever started or last resumed the task
const void* return_stack_bottom = nullptr;
size_t return_stack_size = 0;
task_body current_body = nullptr;
uint16_t current_argument = 0;
uint16_t current_result = 0;
bool task_ended = true;
bool task_exists = false;
// A failure of the simulated machine inside the task must reach the test
// on the ordinary stack, not unwind off the end of the task's stack.
std::exception_ptr task_failure;

// From the caller's stack into the task and back once the task suspends or ends.
void enter_task() {
    void* fake_stack = nullptr;
    start_switch(&fake_stack, host_stack, host_stack_bytes);
    swapcontext(&return_context, &task_context);
    finish_switch(fake_stack, nullptr, nullptr);
}

// From the task's stack back to its caller; `for_good` when the task ended.
void leave_task(bool for_good) {
    void* fake_stack = nullptr;
    start_switch(for_good ? nullptr : &fake_stack, return_stack_bottom, return_stack_size);
    swapcontext(&task_context, &return_context);
    finish_switch(fake_stack, &return_stack_bottom, &return_stack_size);
}

void run_body() {
    finish_switch(nullptr, &return_stack_bottom, &return_stack_size);
    try {
        current_result = current_body(current_argument);
    } catch (...) {
        task_failure = std::current_exception();
    }
    task_ended = true;
    leave_task(true);
}

task_outcome outcome(uint16_t& result) {
    if (task_failure) {
        std::exception_ptr failure = task_failure;
        task_failure = nullptr;
        task_exists = false;
        std::rethrow_exception(failure);
    }
    if (!task_ended) return task_outcome::suspended;
    task_exists = false;
    result = current_result;
    return task_outcome::ended;
}

}  // namespace

task_outcome start_task(void*, task_body body, uint16_t argument, uint16_t& result) {
    if (task_exists) throw std::runtime_error("sim: a second task was started while one exists");
    task_exists = true;
    task_ended = false;
    current_body = body;
    current_argument = argument;
    getcontext(&task_context);
    task_context.uc_stack.ss_sp = host_stack;
    task_context.uc_stack.ss_size = host_stack_bytes;
    task_context.uc_link = nullptr;
    makecontext(&task_context, run_body, 0);
    enter_task();
    return outcome(result);
}

task_outcome resume_task(uint16_t& result) {
    if (!task_exists || task_ended) throw std::runtime_error("sim: resume without a suspended task");
    enter_task();
    return outcome(result);
}

void suspend_task() { leave_task(false); }

}  // namespace platform
