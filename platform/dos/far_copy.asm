; void far_copy(far_ptr dst, far_ptr src, uint16_t bytes): a forward byte copy
; between any two real-mode addresses. Each far_ptr arrives in one 32-bit
; register (EAX the destination, EDX the source), offset in the low word and
; segment in the high word; the count in CX.

bits 16
section .text

global _ZN8platform8far_copyENS_7far_ptrES0_t

_ZN8platform8far_copyENS_7far_ptrES0_t:
        push    esi
        push    edi
        push    ds
        push    es
        mov     di, ax
        shr     eax, 16
        mov     es, ax
        mov     si, dx
        shr     edx, 16
        mov     ds, dx
        cld
        rep movsb                       ; 16-bit SI/DI: offsets wrap within their segments
        pop     es
        pop     ds
        pop     edi
        pop     esi
        o32 ret

section .note.GNU-stack noalloc noexec nowrite progbits
