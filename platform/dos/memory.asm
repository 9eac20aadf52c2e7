; memcpy, memmove, memset and memcmp, which g++ calls even when freestanding.
; Written in assembly so that the compiler cannot turn a loop back into a call
; of the function it implements. Arguments in EAX, EDX and ECX, as g++ -m16
; -mregparm=3 passes them (its own calls of these functions included).

bits 16
section .text

global memcpy
global memmove
global memset
global memcmp

; void* memcpy(void* dst, const void* src, size_t n)
memcpy:
        push    esi
        push    edi
        mov     edi, eax
        mov     esi, edx
        cld
        a32 rep movsb
        pop     edi
        pop     esi
        o32 ret

; void* memmove(void* dst, const void* src, size_t n)
memmove:
        push    esi
        push    edi
        mov     edi, eax
        mov     esi, edx
        cmp     edi, esi
        jbe     .forward
        ; The destination lies above the source: copy from the top down so
        ; that an overlap is not overwritten before it is read.
        lea     esi, [esi+ecx-1]
        lea     edi, [edi+ecx-1]
        std
        a32 rep movsb
        cld
        jmp     .done
.forward:
        cld
        a32 rep movsb
.done:
        pop     edi
        pop     esi
        o32 ret

; void* memset(void* dst, int c, size_t n)
memset:
        push    edi
        mov     edi, eax
        xchg    eax, edx                ; AL the byte, EDX the result
        cld
        a32 rep stosb
        mov     eax, edx
        pop     edi
        o32 ret

; int memcmp(const void* a, const void* b, size_t n)
memcmp:
        push    esi
        push    edi
        mov     esi, eax
        mov     edi, edx
        xor     eax, eax
        jecxz   .equal
        cld
        a32 repe cmpsb
        je      .equal
        movzx   eax, byte [esi-1]
        movzx   edx, byte [edi-1]
        sub     eax, edx
.equal:
        pop     edi
        pop     esi
        o32 ret

section .note.GNU-stack noalloc noexec nowrite progbits
