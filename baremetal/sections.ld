/* The layout of a bare-metal image in the FLASH and RAM regions that the machine's memory
   file defines before it includes this one: code and constants in flash, then the static data
   (copied to RAM at reset) and the zeroed data in RAM, then the heap, with the stack at the
   top of RAM. */
ENTRY(ResetHandler)

STACK_SIZE = DEFINED(STACK_SIZE) ? STACK_SIZE : 4K;

SECTIONS
{
    .text :
    {
        KEEP(*(.vectors))
        *(.text .text.*)
        *(.rodata .rodata.*)
        . = ALIGN(4);
    } > FLASH

    .ARM.exidx :
    {
        *(.ARM.exidx* .gnu.linkonce.armexidx.*)
    } > FLASH

    .init_array :
    {
        __init_array_start = .;
        KEEP(*(SORT(.init_array.*)))
        KEEP(*(.init_array))
        __init_array_end = .;
    } > FLASH

    .data :
    {
        . = ALIGN(4);
        __data_start = .;
        *(.data .data.*)
        . = ALIGN(4);
        __data_end = .;
    } > RAM AT > FLASH
    __data_load = LOADADDR(.data);

    .bss (NOLOAD) :
    {
        . = ALIGN(4);
        __bss_start = .;
        *(.bss .bss.* COMMON)
        . = ALIGN(4);
        __bss_end = .;
    } > RAM

    __heap_start = .;
    __stack_top = ORIGIN(RAM) + LENGTH(RAM);
    __heap_limit = __stack_top - STACK_SIZE;
    ASSERT(__heap_start <= __heap_limit, "the static data leave no room for the stack")
}
