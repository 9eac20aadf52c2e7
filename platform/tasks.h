// Task stacks: runs a task body on a stack of its own, lets it suspend back
// to whoever started or resumed it, and resumes it later from elsewhere.
// One task at a time exists (the kernel's stack pool admits one).
#pragma once

#include <stdint.h>

namespace platform {

using task_body = uint16_t (*)(uint16_t argument);

enum class task_outcome : uint8_t { ended, suspended };

// Runs `body(argument)` with the stack pointer at `stack_top` (the stack
// grows down into memory the caller owns) until it ends or suspends.
task_outcome start_task(void* stack_top, task_body body, uint16_t argument, uint16_t& result);
// Continues the suspended task where it called suspend_task.
task_outcome resume_task(uint16_t& result);
// Called on the task's stack: back into the start_task or resume_task that
// ran it, which reports `suspended`. Returns when the task is resumed.
void suspend_task();

}  // namespace platform
