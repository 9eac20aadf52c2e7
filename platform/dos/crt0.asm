; Start-up of every DOS program: segments, stack, zeroed BSS, then program_main.
;
; DOS enters an EXE with CS:IP and SS:SP from the header and DS = ES = PSP.
; The header puts SS at the data segment, so DS and ES are taken from SS:
; the small model needs DS = ES = SS everywhere, because g++ -m16 uses one
; flat 16-bit offset for stack and static objects alike.

bits 16

section .text.entry progbits alloc exec nowrite align=1

global _start
extern program_main
extern __bss_start
extern optional_bss_end
extern __optional_data_size, __optional_data_load_last, __optional_data_last, __optional_data_end
extern __bss_end

_start:
        mov     ax, ss
        mov     ds, ax
        mov     bx, [es:0x2C]           ; PSP 2Ch: environment segment
        mov     [__environment_segment], bx
        mov     es, ax
        movzx   esp, sp                 ; 32-bit code addresses the stack through ESP
        xor     ebp, ebp

        ; The optional data was loaded where the BSS begins, below its
        ; place: copied from the top down, an overlap is read before it is
        ; overwritten.
        mov     cx, __optional_data_size
        mov     si, __optional_data_load_last
        mov     di, __optional_data_last
        std
        rep movsb
        cld
        xor     al, al
        mov     di, __bss_start
        mov     cx, optional_bss_end
        sub     cx, di
        rep stosb
        mov     di, __optional_data_end
        mov     cx, __bss_end
        sub     cx, di
        rep stosb

        call    dword program_main      ; g++ -m16 functions return with a 32-bit RET
        mov     ah, 0x4C                ; INT 21h AH=4Ch: terminate with AL
        int     0x21

section .data

global __environment_segment
__environment_segment:  dw 0

section .note.GNU-stack noalloc noexec nowrite progbits
