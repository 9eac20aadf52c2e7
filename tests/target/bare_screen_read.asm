; void bare_screen_read(uint16_t columns), the count in AX
;
; The yardstick for the engine's screen reads: INT 10h AH=02h and AH=08h for
; every cell of 25 rows, page 0, and nothing else, not even a store.

bits 16
section .text

global bare_screen_read

bare_screen_read:
        push    ebx
        mov     cl, al
        xor     bh, bh
        xor     dx, dx
.cell:
        mov     ah, 0x02                ; INT 10h AH=02h: set cursor position
        int     0x10
        mov     ah, 0x08                ; INT 10h AH=08h: character and attribute at the cursor
        int     0x10
        inc     dl
        cmp     dl, cl
        jb      .cell
        xor     dl, dl
        inc     dh
        cmp     dh, 25
        jb      .cell
        pop     ebx
        o32 ret

section .note.GNU-stack noalloc noexec nowrite progbits
