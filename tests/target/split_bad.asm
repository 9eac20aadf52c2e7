; SPLITBAD's kept jumps into the transient half: a tail jump and a
; conditional tail jump.

bits 16

extern transient_jumped
extern transient_branched

section .data
branch_taken:   db 1

section .text

global kept_jump
kept_jump:
        jmp     transient_jumped

global kept_branch
kept_branch:
        cmp     byte [branch_taken], 0
        jne     transient_branched
        o32 ret

section .note.GNU-stack noalloc noexec nowrite progbits
