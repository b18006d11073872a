/* The disc's launcher in the order a start reads it, so that the start reads one run from the
   file's start: the headers, then the writable data, the loader's relocations, the code a start
   runs (cmake/disc-start-code.ld), the read-only data with the designed pictures, the layout
   and the icon; then the double-size pictures, which only a scaled screen reads, next, so that
   such a start reads on in the same run. What no start reads comes after them: the rest of the
   code, the unwinding tables, the pictures drawn later. The program asks for the runs at once
   (backends/posix/StartReadahead.cpp) and is then read in one pass rather than a page at a time
   in the order its code touches it. */
SECTIONS {
  /* The relocations after the writable data: the kernel's first fault, which clears the end of
     the data's last page, reads around it, and so takes in the relocations only if they follow
     within that reach; before the data they are read later, with a seek back. A segment of
     their own, as the code's below. */
  . = ALIGN(CONSTANT(MAXPAGESIZE)) + (. & (CONSTANT(MAXPAGESIZE) - 1));
  .rela.dyn ALIGN(CONSTANT(COMMONPAGESIZE)) : {
    *(.rela.init) *(.rela.text .rela.text.*) *(.rela.fini) *(.rela.rodata .rela.rodata.*)
    *(.rela.data .rela.data.*) *(.rela.tdata .rela.tdata.*) *(.rela.tbss .rela.tbss.*)
    *(.rela.ctors) *(.rela.dtors) *(.rela.got) *(.rela.bss .rela.bss.*) *(.rela.ifunc)
  }
  .rela.plt : {
    *(.rela.plt)
    PROVIDE_HIDDEN(__rela_iplt_start = .); *(.rela.iplt) PROVIDE_HIDDEN(__rela_iplt_end = .);
  }
  /* The code's own segment, on a page of its own but with no more than a page's padding in the
     file where the largest page is larger than the usual one (64 KB on arm64). */
  . = ALIGN(CONSTANT(MAXPAGESIZE)) + (. & (CONSTANT(MAXPAGESIZE) - 1));
  .text.start ALIGN(CONSTANT(COMMONPAGESIZE)) : {
    /* First what runs before the start asks for its run (the constructors among it), within
       the reach of the first fault's reading around. */
    *crt1.o(.text) *crti.o(.text) *crtbeginS.o(.text) *crtendS.o(.text) *crtn.o(.text)
    *(.text.__wrap___libc_start_main) *(.text.RunConstructors)
    *(.text.startup .text.startup.*)
    INCLUDE disc-start-code.ld
    /* zlib's archive has no section per function, so the inflating code the list names is
       placed by its objects. */
    *libz.a:adler32.o(.text) *libz.a:inflate.o(.text) *libz.a:inffast.o(.text)
    *libz.a:inftrees.o(.text) *libz.a:zutil.o(.text)
  }
  .rodata.start ALIGN(CONSTANT(COMMONPAGESIZE)) : { *(.rodata .rodata.* .gnu.linkonce.r.*) }
  veltrix_start_end = .;
  veltrix_scaled : { *(veltrix_scaled) }
  veltrix_scaled_end = .;
  .text.rest ALIGN(CONSTANT(COMMONPAGESIZE)) : {
    *(.text.unlikely .text.*_unlikely .text.unlikely.*)
    *(.text.exit .text.exit.*)
    *(.text.hot .text.hot.*)
    *(SORT(.text.sorted.*))
    *(.text .stub .text.* .gnu.linkonce.t.*)
  }
  .eh_frame_hdr ALIGN(CONSTANT(COMMONPAGESIZE)) : { *(.eh_frame_hdr) *(.eh_frame_entry .eh_frame_entry.*) }
  .eh_frame : ONLY_IF_RO { KEEP (*(.eh_frame)) *(.eh_frame.*) }
  .gcc_except_table : ONLY_IF_RO { *(.gcc_except_table .gcc_except_table.*) }
  veltrix_later : { *(veltrix_later) }
  veltrix_image_end = .;
} INSERT AFTER .bss;
