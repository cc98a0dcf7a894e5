/* ARM's MPS2 boards with the AN385 (Cortex-M3) and AN386 (Cortex-M4) images: code in the
   4 MB SSRAM at address 0, data in the 4 MB SSRAM at 0x20000000. */
MEMORY
{
    FLASH (rx) : ORIGIN = 0x00000000, LENGTH = 4M
    RAM (rwx) : ORIGIN = 0x20000000, LENGTH = 4M
}
INCLUDE sections.ld
