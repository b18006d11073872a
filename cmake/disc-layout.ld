/* The resources' own section (cmake/embed.cmake) goes after the writable data, at the file's end:
   first what every start reads (the layout, the icon, the pictures' headers), which the disc's
   readahead around the writable data, read by every start, reads with it; then what a start at
   scale 1 does not read (the double-size pictures, the buttons' other pictures), apart from
   everything else. Before the section, the unwinding tables, which no start reads either. */
SECTIONS { .rodata.later : { *(.rodata.later) } } INSERT AFTER .bss;
