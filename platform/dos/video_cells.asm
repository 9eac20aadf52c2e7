; void read_video_cells(uint8_t column, uint8_t row, uint16_t count, uint16_t* cells)
; The first three arrive in AL, DL and CX, `cells` on the stack.
;
; The loop behind every whole-screen read: per cell INT 10h AH=02h (cursor
; to DX, page 0) and AH=08h (character and attribute at the cursor), stored
; with STOSW. Through intcall each cell would cost two 44-byte register
; blocks copied in and out, many times the BIOS's own work. A fixed INT
; instruction goes through the current vector as intcall does, and is never
; patched, so a task may interrupt the loop and read cells itself.
;
; As in intcall, the interrupt stack mark is lowered below the INT frame for
; the whole loop, once: DOS or a hook of INT 10h may switch to a stack of
; its own and take an interrupt there.
;
; The BIOS keeps every register but AX (BH the page, CX the count, DX the
; cursor, DI the buffer); the flags, DF among them, come back by IRET. The
; mark's check below uses only AX, so the arguments are in place before it.

bits 16
section .text

global _ZN8platform16read_video_cellsEhhtPt
extern platform_interrupt_mark, platform_interrupt_stack, platform_interrupt_stack_top

_ZN8platform16read_video_cellsEhhtPt:
        push    ebp
        mov     ebp, esp
        ; [ebp+4] return EIP, [ebp+8] cells
        push    ebx
        push    edi
        mov     dh, dl
        mov     dl, al
        mov     di, [ebp+8]
        push    word [platform_interrupt_mark]
        ; The lowest byte live during a call is the INT frame's IP.
        mov     ax, sp
        cmp     ax, platform_interrupt_stack
        jb      .mark_kept
        cmp     ax, platform_interrupt_stack_top
        jae     .mark_kept
        sub     ax, 6
        cmp     ax, [platform_interrupt_mark]
        jae     .mark_kept
        mov     [platform_interrupt_mark], ax
.mark_kept:
        xor     bh, bh
        cld
        jcxz    .done
.cell:
        mov     ah, 0x02                ; INT 10h AH=02h: set cursor position
        int     0x10
        mov     ah, 0x08                ; INT 10h AH=08h: character and attribute at the cursor
        int     0x10
        stosw
        inc     dl
        loop    .cell
.done:
        pop     word [platform_interrupt_mark]
        pop     edi
        pop     ebx
        pop     ebp
        o32 ret

section .note.GNU-stack noalloc noexec nowrite progbits
