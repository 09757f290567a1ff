/* Layout of every UEFI image we link (static-pie, then turned into PE32+ by tools/elf2pe.py).
 *
 * Addresses are image offsets: the first page is left to the PE headers, so that an ELF address is the image's
 * relative address. Code, read-only data and writable data each start on a page of their own, so that no page
 * is both writable and executable. Everything that holds a pointer needing a base relocation is in the data
 * segment. The dynamic-linking tables come last, in a segment of their own that elf2pe does not copy: it reads
 * the relocations and turns them into base relocations.
 */
PHDRS
{
  text PT_LOAD FLAGS(5);    /* read, execute */
  rdata PT_LOAD FLAGS(4);   /* read */
  data PT_LOAD FLAGS(6);    /* read, write */
  dynamic PT_DYNAMIC FLAGS(4);
  meta PT_LOAD FLAGS(4);    /* dynamic-linking tables, not part of the PE image */
}

SECTIONS
{
  . = 0x1000;
  .text : ALIGN(0x1000)
  {
    *(.text.unlikely .text.*_unlikely .text.unlikely.*)
    *(.text.startup .text.startup.*)
    *(.text.hot .text.hot.*)
    *(.text .text.*)
  } :text

  . = ALIGN(0x1000);
  .rodata : ALIGN(0x1000)
  {
    *(.rodata .rodata.*)
  } :rdata

  . = ALIGN(0x1000);
  .data : ALIGN(0x1000)
  {
    *(.data .data.*)
    *(.data.rel.ro .data.rel.ro.* .data.rel .data.rel.*)
    *(.got .got.plt)
    . = ALIGN(8);
    PROVIDE_HIDDEN(__init_array_start = .);
    KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*) SORT_BY_INIT_PRIORITY(.ctors.*)))
    KEEP(*(.init_array .ctors))
    PROVIDE_HIDDEN(__init_array_end = .);
  } :data
  /* Library records of the runtime: an output section of their own, so that the linker defines the
   * __start_ and __stop_ symbols that bound the table. */
  vorn_libs : ALIGN(8) { KEEP(*(vorn_libs)) } :data
  .dynamic : { *(.dynamic) } :data :dynamic
  .bss (NOLOAD) : ALIGN(16)
  {
    *(.bss .bss.*)
    *(COMMON)
  } :data

  . = ALIGN(0x1000);
  .rela.dyn : ALIGN(0x1000) { *(.rela.*) } :meta
  .dynsym : { *(.dynsym) } :meta
  .dynstr : { *(.dynstr) } :meta
  .hash : { *(.hash) } :meta
  .gnu.hash : { *(.gnu.hash) } :meta

  /DISCARD/ :
  {
    *(.interp) *(.note .note.*) *(.comment)
    *(.eh_frame .eh_frame_hdr .eh_frame.*)
    *(.fini_array .fini_array.* .dtors .dtors.*)
    *(.gnu.version .gnu.version_d .gnu.version_r)
  }
}
