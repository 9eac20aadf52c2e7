; void intcall(uint8_t number, const biosregs& in, biosregs& out)
;
; Calls an interrupt through its current vector, as INT would: the flags from
; `in` are pushed, IF and TF are cleared, and the handler's IRET comes back
; here. Going through the vector (rather than patching an INT byte) keeps the
; routine reentrant: a resident task may be started in the middle of one call
; and make another. The caller's interrupt flag is kept throughout, whatever
; `in` says, and restored on return.
;
; While the handler runs, the interrupt stack mark (interrupt_entry.asm) lies
; below this call's stack: DOS may switch to a stack of its own and take an
; interrupt there, whose entry stub must then build below everything live.
;
; The biosregs layout is biosregs.inc's.

bits 16
%include "biosregs.inc"
%if BIOSREGS_DWORDS * 4 != BIOSREGS_BYTES || BIOSREGS_EFLAGS + 4 != BIOSREGS_BYTES
%error "biosregs.inc: the block is copied as dwords and popped up to EFLAGS"
%endif

; The bodies' frame above EBP: the caller's registers (GS FS ES DS, PUSHAD,
; EFLAGS), the return address, then what the entries pushed.
%define CALLER_EFLAGS 40
%define ARG_TARGET 48           ; the vector number, or the far address to call
%define ARG_IN 52
%define ARG_OUT 56
%define ARG_INTERRUPT_FLAG 60   ; IF to add for the call

section .text

global _ZN8platform7intcallEhRKNS_8biosregsERS0_
global platform_call_far_as_int, platform_call_far_as_int_interruptible
extern platform_interrupt_mark, platform_interrupt_stack, platform_interrupt_stack_top

; void platform_call_far_as_int(uint32_t target, const biosregs& in, biosregs& out)
; The same call made to a far address instead of a vector: a hook calling the
; handler it displaced, whose vector now points back at the hook.
; platform_call_far_as_int_interruptible gives the handler IF set although
; the caller has interrupts off: set only once the mark is down, so nothing
; nested lands on the caller's frames in between.
; All take their arguments in EAX, EDX and ECX; the bodies below read them
; from the stack, where these entries put them, with the IF to add for the call.
platform_call_far_as_int_interruptible:
        push    dword 0x0200
        jmp     far_as_int_arguments

platform_call_far_as_int:
        push    dword 0
far_as_int_arguments:
        push    ecx
        push    edx
        push    eax
        call    dword call_far_as_int_body
        add     esp, 16
        o32 ret

_ZN8platform7intcallEhRKNS_8biosregsERS0_:
        push    dword 0
        push    ecx
        push    edx
        push    eax
        call    dword intcall_body
        add     esp, 16
        o32 ret

call_far_as_int_body:
        pushfd
        pushad
        push    ds
        push    es
        push    fs
        push    gs
        mov     ebp, esp
        push    word [platform_interrupt_mark]  ; [ebp-2]: restored on return
        push    dword [ebp+ARG_TARGET]          ; [ebp-6]: target
        jmp     call_target

intcall_body:
        pushfd
        pushad
        push    ds
        push    es
        push    fs
        push    gs
        mov     ebp, esp
        ; The target vector, kept on the stack as the far pointer to call.
        movzx   bx, byte [ebp+ARG_TARGET]
        shl     bx, 2
        xor     ax, ax
        mov     fs, ax
        push    word [platform_interrupt_mark]  ; [ebp-2]: restored on return
        push    dword [fs:bx]                   ; [ebp-6]: vector

call_target:
        ; Copy `in` onto the stack so it can be popped into the registers.
        sub     esp, BIOSREGS_BYTES
        ; The lowest byte live during the call is the far call's return
        ; address, below the registers popped and the flags pushed again.
        mov     ax, sp
        cmp     ax, platform_interrupt_stack
        jb      .mark_kept
        cmp     ax, platform_interrupt_stack_top
        jae     .mark_kept
        add     ax, BIOSREGS_BYTES - 6
        cmp     ax, [platform_interrupt_mark]
        jae     .mark_kept
        mov     [platform_interrupt_mark], ax
.mark_kept:
        movzx   edi, sp
        mov     esi, [ebp+ARG_IN]
        mov     ecx, BIOSREGS_DWORDS
        cld
        a32 rep movsd
        ; Take IF from the caller (or the entry), not from `in`.
        mov     eax, [ebp+CALLER_EFLAGS]
        or      eax, [ebp+ARG_INTERRUPT_FLAG]
        and     eax, 0x0200
        and     dword [esp+BIOSREGS_EFLAGS], ~0x0300    ; also clears TF
        or      [esp+BIOSREGS_EFLAGS], eax

        popad                                   ; ESP slot is skipped by POPAD
        pop     gs
        pop     fs
        pop     es
        pop     ds
        popfd
        ; Stack: [esp] vector. Build the INT frame: flags, then the far call
        ; pushes CS:IP. IF is cleared on entry to the handler, as INT does.
        pushf
        cli
        call    far [esp+2]
        ; The handler's IRET popped IP, CS and the flags; [esp] is the vector.

        pushfd
        ; A handler may return with IF set: no interrupt may come once the
        ; mark is back up and the caller's frames below it are exposed.
        cli
        push    ds
        push    es
        push    fs
        push    gs
        pushad
        ; Back to the program's own segments (DS = ES = SS in the small model).
        mov     ax, ss
        mov     ds, ax
        mov     es, ax
        movzx   esp, sp
        ; [esp] result frame, then the vector (4 bytes), the saved mark (2)
        ; and the old EBP base.
        movzx   esi, sp
        mov     edi, [esp+BIOSREGS_BYTES+4+2+ARG_OUT]
        mov     ecx, BIOSREGS_DWORDS
        cld
        a32 rep movsd
        add     esp, BIOSREGS_BYTES + 4
        pop     word [platform_interrupt_mark]
        pop     gs
        pop     fs
        pop     es
        pop     ds
        popad
        popfd
        o32 ret

section .note.GNU-stack noalloc noexec nowrite progbits
