// platform/tasks.h in real mode: a task is a second stack in the data
// segment, entered and left by exchanging ESP.
#include "platform/tasks.h"

#include <stddef.h>

#include "platform/dos/task_frame_inc.h"

extern "C" void platform_switch_stack(uint32_t* save_esp, uint32_t load_esp);
// Lowered by the switch away from the interrupt stack (task_switch.asm).
extern "C" uint16_t platform_interrupt_mark;

namespace platform {

namespace {

// What platform_switch_stack pops when it switches to a stack.
struct task_frame {
    uint32_t edi, esi, ebx, ebp;
    uint32_t return_address;
};
static_assert(sizeof(task_frame) == task_frame_inc::TASK_FRAME_BYTES);
static_assert(offsetof(task_frame, edi) == task_frame_inc::TASK_FRAME_EDI);
static_assert(offsetof(task_frame, esi) == task_frame_inc::TASK_FRAME_ESI);
static_assert(offsetof(task_frame, ebx) == task_frame_inc::TASK_FRAME_EBX);
static_assert(offsetof(task_frame, ebp) == task_frame_inc::TASK_FRAME_EBP);
static_assert(offsetof(task_frame, return_address) == task_frame_inc::TASK_FRAME_RETURN);

// A new task's stack: the frame of its first switch, returning into
// platform_run_task, and above it the slot of that function's own return
// address, which is never used.
struct first_task_frame {
    task_frame frame;
    uint32_t unused_return_address;
};
static_assert(sizeof(first_task_frame) == task_frame_inc::TASK_FIRST_FRAME_BYTES);

uint32_t task_esp = 0;
uint32_t return_esp = 0;
task_body current_body = nullptr;
uint16_t current_argument = 0;
uint16_t current_result = 0;
bool task_ended = true;

}  // namespace

}  // namespace platform

// First code run on a new task stack, "returned" into by the first switch.
extern "C" [[noreturn]] void platform_run_task() {
    using namespace platform;
    current_result = current_body(current_argument);
    task_ended = true;
    platform_switch_stack(&task_esp, return_esp);
    __builtin_unreachable();
}

namespace platform {

namespace {

// Runs the task until it ends or suspends, with the interrupt stack mark
// back where it was once control is here again.
task_outcome switch_to_task(uint16_t& result) {
    const uint16_t mark = platform_interrupt_mark;
    platform_switch_stack(&return_esp, task_esp);
    platform_interrupt_mark = mark;
    if (!task_ended) return task_outcome::suspended;
    result = current_result;
    return task_outcome::ended;
}

}  // namespace

task_outcome start_task(void* stack_top, task_body body, uint16_t argument, uint16_t& result) {
    current_body = body;
    current_argument = argument;
    task_ended = false;
    // Written from the top down, as pushes would.
    first_task_frame* first = static_cast<first_task_frame*>(stack_top) - 1;
    first->unused_return_address = 0;
    first->frame.return_address = uint32_t(reinterpret_cast<uintptr_t>(&platform_run_task));
    first->frame.ebp = 0;
    first->frame.ebx = 0;
    first->frame.esi = 0;
    first->frame.edi = 0;
    task_esp = uint32_t(reinterpret_cast<uintptr_t>(&first->frame));
    return switch_to_task(result);
}

task_outcome resume_task(uint16_t& result) { return switch_to_task(result); }

void suspend_task() { platform_switch_stack(&task_esp, return_esp); }

}  // namespace platform
