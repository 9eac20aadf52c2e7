; The resident header, one entry stub per hooked vector and the return traps.
;
; A vector stub first checks the call against its filter and passes a call
; its handler does not act on straight to the previous handler. For the
; rest, and in a trap, the stub saves every register into an
; interrupt_frame and, through the way in and out that all stubs share,
; loads DS and ES from the header's data-segment word (the data moves when
; going resident, and DS is unknown on entry) and runs the C++ handler with
; SS = DS: entered on a foreign stack it copies the frame onto the interrupt
; stack, entered on the program's own stack (a hook or task of ours was
; interrupted) it stays there. The handler's answer picks IRET or a jump
; through the stub's chain slot.
;
; The interrupt stack mark is the lowest byte in use on the interrupt stack
; by code that is waiting for something outside this program: a foreign
; entry builds below it. Every way out of our code into foreign code that may
; switch stacks (intcall, a call of a displaced handler, a task switch)
; first lowers the mark to its own stack pointer, so that an entry nested
; inside DOS or the BIOS, on their stack, never lands on a live frame.
;
; Stack picture of two nested foreign entries (a tick inside the DOS call of
; a timer handler, say), addresses falling downwards:
;   interrupt_stack_top
;   link + frame of entry 1             <- mark while entry 1's handler runs
;   entry 1's handler, down to its intcall
;   intcall's saved registers and the far call's return address
;                                       <- mark while DOS runs for entry 1
;   link + frame of entry 2             <- mark while entry 2's handler runs
;   entry 2's handler ...
;
; Stack picture while a handler runs (SS = DS):
;   [esp+0]  old ESP (foreign entry) / unused      4 bytes
;   [esp+4]  old SS, 0 for an own-stack entry       2 bytes
;   [esp+6]  interrupt stack mark before this entry 2 bytes
;   [esp+8]  interrupt_frame: EDI ESI EBP ESP EBX EDX ECX EAX GS FS ES DS
;            EFLAGS (44 bytes), IP CS FLAGS (6 bytes)
;
; A stub that finds less than HANDLER_ROOM bytes below where its frame would
; go passes the interrupt on untouched (a vector hook chains, a trap returns
; to the address in its slot): a stack that overflows into the data below it
; would take the whole machine down, a missed tick or key only this program.

bits 16
%include "interrupt_frame.inc"

; The program's header at CS:0000, laid out and written by the program
; before it hooks anything; the stubs read only its data segment word.
section .text.header progbits alloc exec nowrite align=1
global platform_code_header
platform_code_header:
        times CODE_HEADER_BYTES db 0

section .bss.interrupt_stack nobits alloc write align=4
global platform_interrupt_stack, platform_interrupt_stack_top
platform_interrupt_stack:       resb INTERRUPT_STACK_BYTES
platform_interrupt_stack_top:

section .data
global platform_interrupt_mark, platform_live_entries
platform_interrupt_mark: dw platform_interrupt_stack_top  ; where the next foreign entry builds
platform_live_entries:   dw 0                             ; stubs entered and not yet left

extern platform_interrupt_handlers

section .text

; DS:SI to ES:DI, in dwords: a frame copied byte by byte costs a foreign
; entry a hundred instructions more, there and back.
%if FRAME_BYTES % 4 != 2
%error "copy_frame moves the frame as dwords and one word"
%endif
%macro copy_frame 0
        mov     cx, FRAME_BYTES / 4
        rep movsd
        movsw
%endmacro

; Reached by a near call from a stub right after its pushes: loads DS and
; ES, takes the frame below the interrupt stack mark (a foreign entry) or
; stays on our own stack, and counts the entry. CF set: no room, the stack
; as the stub left it. The return address comes off first, since the stack
; may change.
frame_enter:
        pop     bp
        mov     ax, [cs:HEADER_DATA_SEGMENT]
        mov     ds, ax
        mov     es, ax
        cld
        mov     dx, ss
        cmp     ax, dx
        je      .own_stack
        ; Foreign stack: take room below the interrupt stack mark.
        mov     di, [platform_interrupt_mark]
        cmp     di, platform_interrupt_stack + FRAME_BYTES + LINK_BYTES + HANDLER_ROOM
        jb      .no_room
        mov     ecx, esp
        sub     di, FRAME_BYTES + LINK_BYTES
        mov     [di], ecx
        mov     [di+LINK_OLD_SS], dx
        mov     bx, [platform_interrupt_mark]
        mov     [di+6], bx
        mov     [platform_interrupt_mark], di
        add     di, LINK_BYTES
        mov     si, sp
        mov     ds, dx
        copy_frame
        mov     ds, ax
        mov     ss, ax
        movzx   esp, word [platform_interrupt_mark]
        jmp     .entered
.own_stack:
        ; Our own stack: a task's or the start-up stack need no check, the
        ; interrupt stack must keep room for the handler.
        cmp     sp, platform_interrupt_stack_top
        jae     .room
        cmp     sp, platform_interrupt_stack + LINK_BYTES + HANDLER_ROOM
        jae     .room
        cmp     sp, platform_interrupt_stack
        jae     .no_room
.room:
        sub     esp, LINK_BYTES
        mov     word [esp+LINK_OLD_SS], 0
.entered:
        inc     word [platform_live_entries]
        clc
        jmp     bp
.no_room:
        stc
        jmp     bp

; The way back, by a near call with the handler's answer in AL: uncounts
; the entry and takes the frame, which the handler may have changed, back
; to the stack it came from, leaving SS:SP at the stub's pushes.
frame_leave:
        cli
        pop     bp
        dec     word [platform_live_entries]
        mov     bx, [esp+LINK_OLD_SS]
        test    bx, bx
        jz      .own_leave
        ; Back to the foreign stack with the frame the handler may have changed.
        mov     di, [esp]
        mov     es, bx
        mov     si, sp
        add     si, LINK_BYTES
        copy_frame
        mov     cx, [esp+6]
        mov     [platform_interrupt_mark], cx
        mov     ecx, [esp]
        mov     ss, bx
        mov     esp, ecx
        jmp     bp
.own_leave:
        add     esp, LINK_BYTES
        jmp     bp

; %1 hook number, %2 what an entry without room does: chain or iret.
%macro entry_body 2
        pushfd
        push    ds
        push    es
        push    fs
        push    gs
        pushad
        call    frame_enter
        jc      %%no_room
        mov     edx, [platform_interrupt_handlers + %1*4]
        test    edx, edx
        jz      %%no_handler
        lea     eax, [esp+LINK_BYTES]
        call    edx                     ; hook_action handler(interrupt_frame&), the frame in EAX
        jmp     %%leave
%%no_handler:
        mov     al, 1                   ; chain
%%leave:
        call    frame_leave
%ifidn %2, chain
        test    al, al
        jnz     %%chain
%endif
%%iret:
        popad
        pop     gs
        pop     fs
        pop     es
        pop     ds
        popfd
        iret
%%no_room:
%ifidn %2, chain
%%chain:
        popad
        pop     gs
        pop     fs
        pop     es
        pop     ds
        popfd
        jmp     far [cs:platform_chain_slot_%1]
%else
        jmp     %%iret
%endif
%endmacro

; A vector hook: entered by INT or a hardware interrupt. CLI comes first: a
; handler above us may chain with interrupts enabled. A call whose AH,
; masked by the filter, differs from the filter's value goes straight on to
; the previous handler: no frame, no stack switch, no count, and with
; interrupts off nothing can free this code before the jump. So does a
; status call (AH bit 0) the filter lets in while the BIOS keyboard buffer
; is empty, when the filter says so. The C++ side keeps the filter in step
; with what its handler acts on.
%macro hook_stub 1
align 4
global platform_chain_slot_%1
platform_chain_slot_%1:
        dd      0xFFFFFFFF              ; previous handler, FFFF:FFFF while unhooked
        db      0, 0, 0                 ; call filter: mask 0, value 0 lets every call in
global platform_hook_entry_%1
platform_hook_entry_%1:
        cli
        push    ax
        and     ah, [cs:platform_chain_slot_%1 + SLOT_CALL_FILTER]
        cmp     ah, [cs:platform_chain_slot_%1 + SLOT_CALL_FILTER + 1]
        pop     ax
        je      %%let_in
%%pass:
        jmp     far [cs:platform_chain_slot_%1]
%%let_in:
        test    byte [cs:platform_chain_slot_%1 + SLOT_CALL_FILTER + 2], FILTER_IDLE_STATUS_PASSES
        jz      %%handled
        test    ah, 1
        jz      %%handled
        call    keyboard_buffer_empty
        je      %%pass
%%handled:
        entry_body %1, chain
%endmacro

; ZF set when the BIOS keyboard buffer holds no key; every register kept.
keyboard_buffer_empty:
        push    ds
        push    ax
        mov     ax, BDA_SEGMENT
        mov     ds, ax
        mov     ax, [BDA_KEYBOARD_HEAD]
        cmp     ax, [BDA_KEYBOARD_TAIL]
        pop     ax
        pop     ds
        ret

; A return trap: reached by a far return or IRET that foreign code makes to
; an address we put in its way. It builds the IRET frame of the place to go
; on to from its slot, with the flags the foreign code returned, so that the
; handler may look at and change both before the IRET goes there.
%macro trap_stub 1
align 4
global platform_chain_slot_%1
platform_chain_slot_%1:
        dd      0xFFFFFFFF              ; where the trap returns to
global platform_hook_entry_%1
platform_hook_entry_%1:
        pushf                           ; before CLI: these flags go back
        cli
        push    word [cs:platform_chain_slot_%1 + 2]
        push    word [cs:platform_chain_slot_%1]
        entry_body %1, iret
%endmacro

; Vector stubs first, then the traps, numbered as platform/interrupts.h
; numbers its hooks; the C++ side lists their labels from the same count.
%assign hook 0
%rep TRAP_FIRST
hook_stub %[hook]
%assign hook hook + 1
%endrep
%rep HOOK_COUNT - TRAP_FIRST
trap_stub %[hook]
%assign hook hook + 1
%endrep

section .note.GNU-stack noalloc noexec nowrite progbits
