// platform/tasks.h on the host: a task runs on a host stack of its own
// through ucontext, since the kernel's 600-byte pool is far too small for
// host code; the kernel still accounts for the pool itself.
#include "platform/tasks.h"

#include <ucontext.h>

#include <exception>
#include <stdexcept>

namespace platform {

namespace {

constexpr size_t host_stack_bytes = 512 * 1024;
alignas(16) char host_stack[host_stack_bytes];

ucontext_t task_context;
ucontext_t return_context;  // whoever started or last resumed the task
task_body current_body = nullptr;
uint16_t current_argument = 0;
uint16_t current_result = 0;
bool task_ended = true;
bool task_exists = false;
// A failure of the simulated machine inside the task must reach the test
// on the ordinary stack, not unwind off the end of the task's stack.
std::exception_ptr task_failure;

void run_body() {
    try {
        current_result = current_body(current_argument);
    } catch (...) {
        task_failure = std::current_exception();
    }
    task_ended = true;
    swapcontext(&task_context, &return_context);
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
    swapcontext(&return_context, &task_context);
    return outcome(result);
}

task_outcome resume_task(uint16_t& result) {
    if (!task_exists || task_ended) throw std::runtime_error("sim: resume without a suspended task");
    swapcontext(&return_context, &task_context);
    return outcome(result);
}

void suspend_task() { swapcontext(&task_context, &return_context); }

}  // namespace platform
