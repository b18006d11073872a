/* The resources a start at scale 1 does not read (cmake/embed.cmake) go after the unwinding
   tables, which a start does not read either: together, apart from the rest of the read-only data
   and from the writable data after them, which every start reads, so that the disc's readahead
   around those reads less of them. */
SECTIONS { .rodata.later : { *(.rodata.later) } } INSERT AFTER .gcc_except_table;
