/* The layout of PURGIXD.EXE: an MZ header without relocations, the code
   segment (CS = the load segment, code at offset 0), then the data segment
   (rodata, data, bss, heap and stack), 64 KiB long and entered with
   SS = DS = ES. The heap holds the 32 KiB buffer and little else (the folder
   list and the listings live in far blocks); the stack takes the rest, for
   the folder walk's recursion, about 600 bytes a level. The data start at offset 0x10 so that no object has the
   address 0. The header fields are worked out here from the section sizes;
   the minimum and maximum allocation are the same, so DOS gives the program
   exactly its 64 KiB data segment and keeps the rest free for far blocks. */
OUTPUT_FORMAT(binary)
ENTRY(_start)

HEADER_SIZE = 32;
HEAP_SIZE = 0x8180;

SECTIONS
{
    .header 0 : AT(0)
    {
        SHORT(0x5A4D)                         /* "MZ" */
        SHORT(__file_size % 512)              /* bytes in the last page */
        SHORT((__file_size + 511) / 512)      /* 512-byte pages */
        SHORT(0)                              /* relocations */
        SHORT(HEADER_SIZE / 16)               /* header paragraphs */
        SHORT(__extra_paragraphs)             /* minimum allocation */
        SHORT(__extra_paragraphs)             /* maximum allocation */
        SHORT(__data_paragraph)               /* SS, relative */
        SHORT(__stack_top)                    /* SP */
        SHORT(0)                              /* checksum */
        SHORT(_start)                         /* IP */
        SHORT(0)                              /* CS, relative */
        SHORT(HEADER_SIZE - 4)                /* relocation table */
        SHORT(0)                              /* overlay */
        . = HEADER_SIZE;
    }

    .text 0 : AT(HEADER_SIZE)
    {
        *(.text.start)
        *(.text .text.*)
        . = ALIGN(16);
    }
    __data_paragraph = SIZEOF(.text) / 16;

    .data 0x10 : AT(HEADER_SIZE + SIZEOF(.text) + 0x10)
    {
        *(.rodata .rodata.*)
        *(.data .data.*)
        . = ALIGN(16);
    }
    __file_size = HEADER_SIZE + SIZEOF(.text) + 0x10 + SIZEOF(.data);

    .bss (NOLOAD) : ALIGN(4)
    {
        __bss_start = .;
        *(.bss .bss.*)
        *(COMMON)
        . = ALIGN(16);
        __bss_end = .;
    }
    __heap_start = __bss_end;
    __heap_end = __heap_start + HEAP_SIZE;
    __stack_limit = __heap_end;
    __stack_top = 0xFFF0;
    __extra_paragraphs = 0x1000 - (0x10 + SIZEOF(.data)) / 16;

    /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) }
}
ASSERT(SIZEOF(.text) <= 0x10000, "the code does not fit one segment")
ASSERT(__heap_end + 0x6000 <= __stack_top, "no room for the stack")
