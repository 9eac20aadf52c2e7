; The resident header and one entry stub per hooked vector.
;
; A stub saves every register into an interrupt_frame, loads DS and ES from
; the header's data-segment word (the data moves when going resident, and DS
; is unknown on entry), and runs the C++ handler with SS = DS: entered on a
; foreign stack it copies the frame onto the interrupt stack, entered on the
; program's own stack (a hook or task of ours was interrupted) it stays there.
; The handler's answer picks IRET or a jump through the stub's chain slot.
;
; Stack picture while the handler runs (SS = DS):
;   [esp+0]  old ESP (foreign entry) / unused      4 bytes
;   [esp+4]  old SS, 0 for an own-stack entry       2 bytes
;   [esp+6]  interrupt stack mark before this entry 2 bytes
;   [esp+8]  interrupt_frame: EDI ESI EBP ESP EBX EDX ECX EAX GS FS ES DS
;            EFLAGS (44 bytes), IP CS FLAGS (6 bytes)

bits 16
%include "interrupt_frame.inc"

section .text.header progbits alloc exec nowrite align=1
global resident_header
resident_header:
        dw      0                       ; magic, written at start-up
        times 16 db 0                   ; id, tag, reserved, segments, countdown
        db      0x7F                    ; active_mask: every task refused
        times 5 db 0                    ; kernel_requests, reserved

section .bss
alignb 4
interrupt_stack:        resb 2048
interrupt_stack_top:

section .data
global platform_interrupt_mark
platform_interrupt_mark: dw interrupt_stack_top  ; where the next foreign entry builds

extern platform_interrupt_handlers

section .text

%macro hook_stub 1
align 4
global platform_chain_slot_%1
platform_chain_slot_%1:
        dd      0xFFFFFFFF              ; previous handler, FFFF:FFFF while unhooked
global platform_hook_entry_%1
platform_hook_entry_%1:
        pushfd
        push    ds
        push    es
        push    fs
        push    gs
        pushad
        mov     ax, [cs:HEADER_DATA_SEGMENT]
        mov     ds, ax
        mov     es, ax
        cld
        mov     dx, ss
        cmp     ax, dx
        je      %%own_stack
        ; Foreign stack: take room below the interrupt stack mark (entries
        ; nest, so the mark moves down with each one and back on leaving).
        mov     ecx, esp
        mov     di, [platform_interrupt_mark]
        sub     di, FRAME_BYTES + LINK_BYTES
        mov     [di], ecx
        mov     [di+4], dx
        mov     bx, [platform_interrupt_mark]
        mov     [di+6], bx
        mov     [platform_interrupt_mark], di
        add     di, LINK_BYTES
        mov     si, sp
        mov     ds, dx
        mov     cx, FRAME_BYTES
        rep movsb
        mov     ds, ax
        mov     ss, ax
        movzx   esp, word [platform_interrupt_mark]
        jmp     %%call
%%own_stack:
        sub     esp, LINK_BYTES
        mov     word [esp+4], 0
%%call:
        mov     eax, [platform_interrupt_handlers + %1*4]
        test    eax, eax
        jz      %%no_handler
        lea     ecx, [esp+LINK_BYTES]
        push    ecx
        call    eax                     ; hook_action handler(interrupt_frame&)
        add     esp, 4
        jmp     %%leave
%%no_handler:
        mov     al, 1                   ; chain
%%leave:
        cli
        mov     bx, [esp+4]
        test    bx, bx
        jz      %%own_leave
        ; Back to the foreign stack with the frame the handler may have changed.
        mov     di, [esp]
        mov     es, bx
        mov     si, sp
        add     si, LINK_BYTES
        mov     cx, FRAME_BYTES
        rep movsb
        mov     cx, [esp+6]
        mov     [platform_interrupt_mark], cx
        mov     ecx, [esp]
        mov     ss, bx
        mov     esp, ecx
        jmp     %%restore
%%own_leave:
        add     esp, LINK_BYTES
%%restore:
        test    al, al
        jnz     %%chain
        popad
        pop     gs
        pop     fs
        pop     es
        pop     ds
        popfd
        iret
%%chain:
        popad
        pop     gs
        pop     fs
        pop     es
        pop     ds
        popfd
        jmp     far [cs:platform_chain_slot_%1]
%endmacro

hook_stub 0
hook_stub 1
hook_stub 2
hook_stub 3
hook_stub 4

section .note.GNU-stack noalloc noexec nowrite progbits
