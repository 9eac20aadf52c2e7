; void far_copy(far_ptr dst, far_ptr src, uint16_t bytes): a forward byte copy
; between any two real-mode addresses. Each far_ptr arrives as one 32-bit
; stack slot, offset in the low word and segment in the high word, which is
; exactly the operand that LES and LDS take.

bits 16
section .text

global _ZN8platform8far_copyENS_7far_ptrES0_t

_ZN8platform8far_copyENS_7far_ptrES0_t:
        push    esi
        push    edi
        push    ds
        push    es
        ; Stack: [esp] es, ds (2 bytes each), edi, esi, return EIP, then the arguments.
        les     di, [esp+16]
        mov     cx, [esp+24]
        lds     si, [esp+20]
        cld
        rep movsb                       ; 16-bit SI/DI: offsets wrap within their segments
        pop     es
        pop     ds
        pop     edi
        pop     esi
        o32 ret

section .note.GNU-stack noalloc noexec nowrite progbits
