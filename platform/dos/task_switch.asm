; void platform_switch_stack(uint32_t* save_esp, uint32_t load_esp), in EAX and EDX
;
; Saves the callee-saved registers on the current stack, stores ESP in
; *save_esp, loads load_esp and pops the registers saved there: the one
; primitive behind starting, suspending and resuming a task. Both stacks lie
; in the data segment (SS = DS), so only ESP changes.
;
; Leaving a stack on the interrupt stack lowers the interrupt stack mark to
; it: the code that waits there stays live while the task runs and calls
; DOS. The caller of the switch puts the mark back when control returns.

bits 16
%include "task_frame.inc"
; The pushes and pops below, lowest address first.
%if TASK_FRAME_EDI != 0 || TASK_FRAME_ESI != 4 || TASK_FRAME_EBX != 8 || TASK_FRAME_EBP != 12
%error "task_frame.inc: EDI ESI EBX EBP from the stack pointer up"
%endif
%if TASK_FRAME_RETURN != 16 || TASK_FRAME_BYTES != TASK_FRAME_RETURN + 4
%error "task_frame.inc: the 32-bit return address right above the registers"
%endif

section .text
extern platform_interrupt_mark, platform_interrupt_stack, platform_interrupt_stack_top

global platform_switch_stack
platform_switch_stack:
        push    ebp
        push    ebx
        push    esi
        push    edi
        cmp     sp, platform_interrupt_stack
        jb      .mark_kept
        cmp     sp, platform_interrupt_stack_top
        jae     .mark_kept
        cmp     sp, [platform_interrupt_mark]
        jae     .mark_kept
        mov     [platform_interrupt_mark], sp
.mark_kept:
        mov     [eax], esp
        mov     esp, edx
        pop     edi
        pop     esi
        pop     ebx
        pop     ebp
        o32 ret

section .note.GNU-stack noalloc noexec nowrite progbits
