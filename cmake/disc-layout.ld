/* The disc's launcher in the order a start reads it, so that the start reads one run from the
   file's start: the headers, then the writable data (which the loader's relocations touch first),
   the code a start runs (cmake/disc-start-code.ld), the read-only data with the designed
   pictures, the layout and the icon; then the double-size pictures, which only a scaled screen
   reads, next, so that such a start reads on in the same run. What no start reads comes after
   them: the rest of the code, the unwinding tables, the pictures drawn later. The program asks
   for the runs at once (backends/posix/StartReadahead.cpp) and is then read in one pass rather
   than a page at a time in the order its code touches it. */
SECTIONS {
  /* The code's own segment, on a page of its own but with no more than a page's padding in the
     file where the largest page is larger than the usual one (64 KB on arm64). */
  . = ALIGN(CONSTANT(MAXPAGESIZE)) + (. & (CONSTANT(MAXPAGESIZE) - 1));
  .text.start ALIGN(CONSTANT(COMMONPAGESIZE)) : {
    INCLUDE disc-start-code.ld
    *(.text.startup .text.startup.*)
    *crt1.o(.text) *crti.o(.text) *crtbeginS.o(.text) *crtendS.o(.text) *crtn.o(.text)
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
