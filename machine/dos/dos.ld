/* An MZ program whose code, data and stack share one segment, as gcc -m16 code expects:
   CS = DS = ES = SS = the load segment, offsets from 0. The 32-byte header is written
   here and is not part of the loaded image. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

stack_bytes = 0x2000;

SECTIONS
{
    .header 0x100000 : AT(0)
    {
        SHORT(0x5A4D)                           /* "MZ" */
        SHORT(file_bytes % 512)                 /* bytes in the last 512-byte page */
        SHORT((file_bytes + 511) / 512)         /* pages in the file */
        SHORT(0)                                /* relocations: none */
        SHORT(2)                                /* header size in paragraphs */
        SHORT((stack_top - image_end + 15) / 16) /* paragraphs needed beyond the file */
        SHORT(0xFFFF)                           /* paragraphs wanted: all; shrunk at start */
        SHORT(0)                                /* SS, relative to the load segment */
        SHORT(stack_top)                        /* SP */
        SHORT(0)                                /* checksum, unused */
        SHORT(_start)                           /* IP */
        SHORT(0)                                /* CS, relative to the load segment */
        SHORT(0x1C)                             /* relocation table offset */
        SHORT(0)                                /* overlay number */
        . = 32;
    }

    .text 0 : AT(32)
    {
        *(.text.start)
        *(.text .text.*)
    }
    .rodata : { *(.rodata .rodata.*) }
    .data :
    {
        *(.data .data.*)
        . = ALIGN(4);
        __init_array_start = .;
        KEEP(*(SORT(.init_array.*)))
        KEEP(*(.init_array))
        __init_array_end = .;
    }
    image_end = .;
    file_bytes = 32 + image_end;

    .bss (NOLOAD) : ALIGN(16)
    {
        bss_start = .;
        *(.bss .bss.*)
        *(COMMON)
        . = ALIGN(16);
        bss_end = .;
    }
    stack_top = bss_end + stack_bytes;
    image_paragraphs = stack_top / 16;

    /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame*) *(.fini_array*) *(.ctors) *(.dtors) }
}

ASSERT(stack_top <= 0xFFF0, "code, data and stack must fit in one 64 KiB segment")
