# Start-up of the real-mode program: checks what the program needs, shrinks its memory
# block, makes the data segment limits 4 GiB ("flat") so that the 32-bit offsets of gcc -m16
# code reach any block and the video memory, and calls main.
#
# Until the processor check has passed, only 8086 instructions are used, so that an older
# machine gets a message instead of a crash.

    .code16
    .section .text.start, "ax"

    .globl _start
_start:
    cld
    mov %es, %bx            # DOS enters with DS = ES = PSP and CS = SS = our load segment
    mov %cs, %ax
    mov %ax, %ds
    mov %ax, %es
    mov %bx, psp_segment
    mov $bss_start, %di     # zero .bss; the stack above it needs no clearing
    mov $bss_end, %cx
    sub %di, %cx
    xor %al, %al
    rep stosb

    # 8086 and 80186: FLAGS bits 12-15 cannot be cleared.
    pushf
    pop %ax
    mov %ax, %dx            # original flags
    and $0x0FFF, %ax
    push %ax
    popf
    pushf
    pop %ax
    and $0xF000, %ax
    cmp $0xF000, %ax
    je .Lno_386
    # From here on a 286 or later: SMSW exists. In virtual-8086 mode (or protected mode)
    # the segment limits cannot be changed, so refuse to run.
    smsw %ax
    test $1, %al
    jnz .Lnot_real_mode
    # 286 in real mode: FLAGS bits 12-14 cannot be set.
    mov %dx, %ax
    or $0x7000, %ax
    push %ax
    popf
    pushf
    pop %ax
    push %dx
    popf
    test $0x7000, %ax
    jz .Lno_386

    # A 386: 32-bit registers from here on. gcc's code addresses the stack through ESP.
    cli
    mov %cs, %ax
    mov %ax, %ss
    movl $stack_top, %esp
    sti
    xorl %ebp, %ebp
    xorl %eax, %eax
    mov %cs, %ax
    shll $4, %eax
    movl %eax, image_base

    # A 387 or a built-in coprocessor: the wave table is computed with fcos. With CR0.EM
    # set (no coprocessor, says the BIOS) every coprocessor instruction would trap.
    movl %cr0, %eax
    test $4, %al
    jnz .Lno_387
    fninit
    movw $0x5A5A, fpu_word
    fnstsw fpu_word
    cmpb $0, fpu_word
    jne .Lno_387
    fnstcw fpu_word
    movw fpu_word, %ax
    and $0x103F, %ax
    cmp $0x003F, %ax
    jne .Lno_387
    # A 287 closes the number line projectively (+inf equals -inf); a 387 does not.
    fld1
    fdivs float_zero        # +inf
    fld %st(0)
    fchs                    # -inf
    fcompp
    fnstsw %ax
    sahf
    je .Lno_387
    # Double precision with round to nearest and all exceptions masked: double arithmetic
    # then rounds exactly as on the desktop.
    fldcw fpu_control

    # DOS gave the program all free memory; keep only the PSP and the image with its stack,
    # so that the blocks can be allocated.
    mov psp_segment, %es
    mov %cs, %bx
    sub psp_segment, %bx
    add $image_paragraphs, %bx
    mov $0x4A, %ah
    int $0x21
    push %ds
    pop %es

    # The command tail (length byte and text at PSP:80h), for programs that read one.
    push %ds
    mov $command_tail, %di
    mov $0x80, %si
    mov $128, %cx
    mov psp_segment, %ds
    rep movsb
    pop %ds

    calll enter_flat_segments
    calll install_handlers

    mov $__init_array_start, %si
.Lconstructors:
    cmp $__init_array_end, %si
    jae .Lmain
    calll *(%si)
    add $4, %si
    jmp .Lconstructors
.Lmain:
    calll main
    pushl $0
    calll _Z8dos_exith       # dos_exit(0)

.Lno_386:
    mov $message_no_386, %dx
    jmp .Lrefuse
.Lnot_real_mode:
    mov $message_not_real_mode, %dx
    jmp .Lrefuse
.Lno_387:
    mov $message_no_387, %dx
.Lrefuse:
    mov $0x09, %ah
    int $0x21
    mov $0x4C0A, %ax        # exit status 10: the program cannot start
    int $0x21

# Loads DS, ES, FS and GS once in protected mode with a 4 GiB limit and returns to real mode.
# A real-mode segment load changes only the base, so the limits stay 4 GiB until something
# else switches modes. Keeps every register but EAX; callable from C.
    .globl enter_flat_segments
enter_flat_segments:
    pushfl
    cli
    push %ds
    push %es
    push %fs
    push %gs
    push %bx
    movl %cs:image_base, %eax
    addl $flat_gdt, %eax
    movl %eax, %cs:flat_gdt_pointer + 2
    lgdtl %cs:flat_gdt_pointer
    movl %cr0, %eax
    orb $1, %al
    movl %eax, %cr0
    jmp 1f
1:  mov $8, %bx
    mov %bx, %ds
    mov %bx, %es
    mov %bx, %fs
    mov %bx, %gs
    andb $0xFE, %al
    movl %eax, %cr0
    jmp 2f
2:  pop %bx
    pop %gs
    pop %fs
    pop %es
    pop %ds
    popfl
    retl

# In real mode an access past a segment limit raises exception 13 through vector 0Dh, which
# is also IRQ 5's vector. Some resident programs and BIOS services switch modes and leave
# 64 KiB limits behind, possibly from an interrupt in the middle of a frame. The handler
# tells the two apart by the interrupt controller's in-service register: IRQ 5 goes on to
# the previous handler; a limit fault gets the flat limits back and the faulting
# instruction runs again.
limit_fault:
    push %ax
    mov $0x0B, %al          # OCW3: next read of port 20h gives the in-service register
    out %al, $0x20
    in $0x20, %al
    xchg %al, %ah
    mov $0x0A, %al          # back to the interrupt request register, which BIOS code expects
    out %al, $0x20
    test $0x20, %ah
    pop %ax
    jnz 1f
    pushal
    calll enter_flat_segments
    popal
    iret
1:  ljmp *%cs:previous_vector_0d

# Ctrl-C and Ctrl-Break are ignored (DOS repeats the request), so that no DOS request ends
# the program behind its back with vector 0Dh still pointing here.
ignore_break:
    iret

# A critical disk error fails the request instead of offering to abort the program.
fail_critical_error:
    mov $3, %al
    iret

# Hooks vector 0Dh, 23h and 24h; DOS itself restores 23h and 24h when the program ends.
    .globl install_handlers
install_handlers:
    push %es
    push %bx
    mov $0x350D, %ax
    int $0x21
    mov %bx, %cs:previous_vector_0d
    mov %es, %cs:previous_vector_0d + 2
    mov $0x250D, %ax
    mov $limit_fault, %dx
    int $0x21
    movb $1, %cs:vector_0d_hooked
    mov $0x2523, %ax
    mov $ignore_break, %dx
    int $0x21
    mov $0x2524, %ax
    mov $fail_critical_error, %dx
    int $0x21
    pop %bx
    pop %es
    retl

# Gives vector 0Dh back; called on every way out once install_handlers has run.
    .globl remove_handlers
remove_handlers:
    cmpb $0, %cs:vector_0d_hooked
    je 1f
    push %ds
    mov $0x250D, %ax
    lds %cs:previous_vector_0d, %dx
    int $0x21
    pop %ds
    movb $0, %cs:vector_0d_hooked
1:  retl

    .section .data
    .balign 8
flat_gdt:
    .quad 0                          # null descriptor
    .word 0xFFFF, 0                  # data: base 0, limit 4 GiB (page granular), writable
    .byte 0, 0x92, 0x8F, 0
flat_gdt_pointer:
    .word 15
    .long 0
    .balign 4
    .globl image_base
image_base:
    .long 0
previous_vector_0d:
    .long 0
float_zero:
    .long 0
    .globl psp_segment
psp_segment:
    .word 0
fpu_word:
    .word 0
fpu_control:
    .word 0x027F
vector_0d_hooked:
    .byte 0
message_no_386:
    .ascii "This program needs a 386 or later processor.\r\n$"
message_no_387:
    .ascii "This program needs a 387 coprocessor (or a processor with one built in).\r\n$"
message_not_real_mode:
    .ascii "This program needs the processor in real mode, but DOS runs in virtual-8086 "
    .ascii "mode here (a memory manager or multitasker is active).\r\n$"

    .section .bss
    .globl command_tail
command_tail:
    .skip 128

    .section .note.GNU-stack, "", @progbits
