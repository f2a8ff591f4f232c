/* Cartridge layout of our test programs:
     0x0000  header (magic, entry point, title, codes)
     0x0040  boot code, run from DMEM at 0xA4000040
     0x1000  exception vectors, copied to 0x80000180
     0x1100  the program, copied to 0x80000400 */
OUTPUT_ARCH(mips)
ENTRY(_boot)

SECTIONS
{
  .header 0x00000000 : AT(0x0000)
  {
    KEEP(*(.header))
    . = 0x20;
    KEEP(*(.title))
    . = 0x34;
    KEEP(*(.header_tail))
    . = 0x40;
  }

  .boot 0xA4000040 : AT(0x0040)
  {
    KEEP(*(.boot))
  }

  .vectors 0x80000180 : AT(0x1000)
  {
    __vectors_start = .;
    KEEP(*(.vectors))
    . = ALIGN(4);
    __vectors_end = .;
    ASSERT(. <= 0x80000200, "exception vectors longer than 0x80 bytes");
  }

  .text 0x80000400 : AT(0x1100)
  {
    __program_start = .;
    *(.text*)
    *(.rodata*)
    *(.data*)
    *(.sdata*)
    *(.sbss*)
    *(.bss*)
    *(COMMON)
    . = ALIGN(16);
    __program_end = .;
  }

  /DISCARD/ :
  {
    *(.reginfo)
    *(.MIPS.abiflags)
    *(.MIPS.options)
    *(.pdr)
    *(.comment)
    *(.gnu.attributes)
    *(.mdebug*)
  }
}
