; void platform_switch_stack(uint32_t* save_esp, uint32_t load_esp)
;
; Saves the callee-saved registers on the current stack, stores ESP in
; *save_esp, loads load_esp and pops the registers saved there: the one
; primitive behind starting, suspending and resuming a task. Both stacks lie
; in the data segment (SS = DS), so only ESP changes.

bits 16
section .text

global platform_switch_stack
platform_switch_stack:
        mov     eax, [esp+4]
        mov     edx, [esp+8]
        push    ebp
        push    ebx
        push    esi
        push    edi
        mov     [eax], esp
        mov     esp, edx
        pop     edi
        pop     esi
        pop     ebx
        pop     ebp
        o32 ret

section .note.GNU-stack noalloc noexec nowrite progbits
