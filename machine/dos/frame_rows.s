# One row of each per-frame loop with every value in a register, for dos_frames.cpp, which
# prepares the tables and calls these row by row. Each writes the bytes the plain loop of
# effect/ (fill_height_field, render_frame) writes in that row.
#
# The blocks are reached through segment registers with 16-bit offsets: ES is the block
# written, FS the height field, GS the picture. A 16-bit offset wraps at 64 KiB as the plain
# loops' 16-bit arithmetic does, and needs no 4 GiB limit. Both are called as C functions
# (arguments on the stack, 4 bytes each, after the 4-byte return address) and keep EBX, ESI,
# EDI, EBP and the segment registers. DOSBox counts one cycle per instruction: these take 4.6
# and 12.3 a pixel, where the plain loops as compiled take 16 and 25.

    .code16
    .text

# void fill_height_row(uint16_t field_segment, uint16_t row_offset, uint16_t distance,
#                      uint16_t step)
#
# The 320 heights of one row. The plain loop's two running sums are kept 4 bits higher, and
# the wave phase is added 8 bits up: step = (0 - 2m) << 4 and
# distance = ((y - mouse_y)^2 << 4) + (phase << 8). The high byte of distance is then the
# wave index, and height_of_wave (the wave table >> 2) gives the height.
    .globl fill_height_row
fill_height_row:
    pushl %edi
    pushl %esi
    pushl %ebx
    push %es
    movw 18(%esp), %es
    movw 22(%esp), %di
    movw 26(%esp), %dx          # distance
    movw 30(%esp), %si          # step
    xorl %ebx, %ebx             # BH stays 0: BX is the wave index
    movw $320 / 16, %cx
1:
    .rept 8                     # two heights each
    addw $16, %si
    addw %si, %dx
    movb %dh, %bl
    movb height_of_wave(%bx), %al
    addw $16, %si
    addw %si, %dx
    movb %dh, %bl
    movb height_of_wave(%bx), %ah
    stosw
    .endr
    decw %cx
    jnz 1b
    pop %es
    popl %ebx
    popl %esi
    popl %edi
    retl

# Column x = SI + 319 + k of render_row's row, at BX + SI + k in the blocks.
    .macro render_pixel k
    movb %fs:\k+1(%bx,%si), %al     # dx = height to the right - height to the left
    subb %fs:\k-1(%bx,%si), %al
    movsbl %al, %edi
    movb %fs:\k-320(%bx,%si), %al   # dy = height above - height below
    subb %fs:\k+320(%bx,%si), %al
    movsbl %al, %ecx
    addw (%ebp,%ecx,2), %di         # + the source offset of row y + dy, plus 319
    leal \k(%edi,%esi), %edi        # + x - 319: DI is the source, wrapped to 16 bits
    cmpw $64000, %di
    jae .Lblack\@
    movb %gs:(%di), %al
    movb %al, %es:\k(%bx,%si)
.Lnext\@:
    # Past the picture the window holds zeros. That is rare, so its code is out of the way.
    .pushsection .text.rare, "ax"
.Lblack\@:
    movb $0, %es:\k(%bx,%si)
    jmp .Lnext\@
    .popsection
    .endm

# void render_row(uint16_t destination_segment, uint16_t field_segment,
#                 uint16_t picture_segment, uint16_t row_offset,
#                 const uint16_t* sources_of_row)
#
# Columns 1..318 of row y, which starts at row_offset in the blocks. sources_of_row points at
# row y's entry in a table of source row offsets by row, each plus 319: the entry dy places
# further on is that of row y + dy (rows[y + dy]; rows[0] for a row above the screen).
#
# SI runs from -318 to 0 in steps of 6, six columns a step; BX is row_offset + 319.
    .globl render_row
render_row:
    pushl %ebp
    pushl %edi
    pushl %esi
    pushl %ebx
    push %es
    push %fs
    push %gs
    movw 26(%esp), %es
    movw 30(%esp), %fs
    movw 34(%esp), %gs
    movw 38(%esp), %bx
    addw $319, %bx
    movl 42(%esp), %ebp
    movw $-318, %si
1:
    render_pixel 0
    render_pixel 1
    render_pixel 2
    render_pixel 3
    render_pixel 4
    render_pixel 5
    addw $6, %si
    jnz 1b
    pop %gs
    pop %fs
    pop %es
    popl %ebx
    popl %esi
    popl %edi
    popl %ebp
    retl

    .section .note.GNU-stack, "", @progbits
