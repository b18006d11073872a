# cmake -DOUT=file.cpp -DBASE=dir -DFILES=a;b;c [-DCOMPRESS=ON -DLZ4=lz4 -DPICTURE_DELTA=tool]
#       [-DLATER_SECTION=name -DLATER=a;b] [-DSCALED_SECTION=name -DSCALED=a;b] -P embed.cmake
# Writes a C++ source holding each file's bytes, named by its path relative to BASE, in one array
# in the order of FILES: a compiler keeps that order within an array, and the program reads
# from the disc only the parts it uses (the layout and the pictures of one scale) and the pages
# the kernel reads ahead around them. With COMPRESS, each picture (.bmp) and the icon (.ico) is
# held as LZ4 blocks made by the lz4 program (-DLZ4=path), which the program unpacks on first
# use, and each picture's headers as they are, for reading the pictures' sizes without unpacking
# them; where it packs smaller, a picture's rows as differences (-DPICTURE_DELTA=path). With
# LATER_SECTION the files of LATER (what no start reads) are in an array in that section, and with
# SCALED_SECTION the files of SCALED (what only a start at a scale above 1 reads) in one in that
# section, which the disc's launcher places after and apart from what every start reads (see
# cmake/disc-layout.ld). The layout, the icon and the headers are at the end of the first array.
# pack(FILE HEX SIZE): FILE as LZ4 blocks, in hex digits, and their size in bytes. The lz4
# program's frame at its best ratio without checksums: its 7-byte header (magic, flags, block
# size, header check; neither the content's size nor a dictionary, which would make it longer)
# dropped, its blocks and their end mark kept (see UnpackBlocks). Blocks of 256 KB that each
# unpack on their own (kPackedBlockLimit), so that a picture drawn once is unpacked a block at a
# time, not whole: a quarter of a per cent more bytes than blocks of 4 MB.
function(pack file hex_var size_var)
  set(frame ${OUT}.frame.lz4)
  execute_process(COMMAND ${LZ4} -q -f -12 -B5 -BI --no-frame-crc ${file} ${frame}
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${LZ4} could not pack ${file}")
  endif()
  file(READ ${frame} hex HEX)
  file(REMOVE ${frame})
  string(SUBSTRING "${hex}" 0 12 start)
  if(NOT start MATCHES "^04224d1860[45]0$")  # independent blocks of 64 or 256 KB
    message(FATAL_ERROR "${LZ4} wrote ${file} in a frame this build does not read (${start})")
  endif()
  string(SUBSTRING "${hex}" 14 -1 hex)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  set(${hex_var} "${hex}" PARENT_SCOPE)
  set(${size_var} ${size} PARENT_SCOPE)
endfunction()

# little_endian(HEX FIRST COUNT VAR): the number in COUNT bytes from byte FIRST of HEX digits.
function(little_endian hex first count var)
  math(EXPR at "${first} * 2")
  math(EXPR digits "${count} * 2")
  string(SUBSTRING "${hex}" ${at} ${digits} bytes)
  string(REGEX MATCHALL ".." each "${bytes}")
  list(REVERSE each)
  string(JOIN "" value ${each})
  math(EXPR value "0x0${value}")
  set(${var} ${value} PARENT_SCOPE)
endfunction()

set(body "")
set(body_size 0)
set(later "")
set(later_size 0)
if(COMPRESS)
  set(TABLE TPackedResourceTable)
  set(HEADER vcl/PackedResources.h)
else()
  set(TABLE TResourceTable)
  set(HEADER vcl/Resources.h)
endif()
set(scaled "")
set(scaled_size 0)
set(heads_array kData)
set(table "")
set(heads "")
set(heads_size 0)
foreach(file IN LISTS FILES)
  file(RELATIVE_PATH name ${BASE} ${file})
  file(SIZE ${file} size)
  set(packed 0)
  set(head "nullptr, 0")
  set(delta "")
  set(delta_stride 0)
  if(COMPRESS AND file MATCHES "\\.(bmp|ico)$")
    if(file MATCHES "\\.bmp$")
      # The headers end where the pixels begin: at the offset in bytes 10 to 13, at least 54 (the
      # smallest there is) and at most the file.
      file(READ ${file} start LIMIT 14 HEX)
      little_endian("${start}" 10 4 head_size)
      if(head_size LESS 54)
        set(head_size 54)
      endif()
      if(head_size GREATER size)
        set(head_size ${size})
      endif()
      file(READ ${file} head_hex LIMIT ${head_size} HEX)
      string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," head_bytes "${head_hex}")
      string(APPEND heads "${head_bytes}\n")
      set(head "${heads_array} + kHeads + ${heads_size}, ${head_size}")
      math(EXPR heads_size "${heads_size} + ${head_size}")
      # A 24-bit uncompressed picture's rows: three bytes a pixel, each row padded to a word.
      little_endian("${head_hex}" 18 4 width)
      little_endian("${head_hex}" 28 2 bits)
      little_endian("${head_hex}" 30 4 compression)
      if(head_size GREATER_EQUAL 54 AND bits EQUAL 24 AND compression EQUAL 0 AND width GREATER 1
         AND width LESS 65536)
        math(EXPR delta_row_bytes "${width} * 3")
        math(EXPR delta_stride "(${delta_row_bytes} + 3) / 4 * 4")
      endif()
    endif()
    pack(${file} hex packed)
    # Where it packs smaller so, a picture's rows are held as differences between neighbouring
    # pixels (see TResource::DeltaStride): a smooth backdrop's by a quarter.
    if(delta_stride AND PICTURE_DELTA)
      set(differences ${OUT}.${body_size}.delta)
      execute_process(COMMAND ${PICTURE_DELTA} ${file} ${differences} ${head_size} ${delta_stride}
                              ${delta_row_bytes} RESULT_VARIABLE failed)
      if(failed)
        message(FATAL_ERROR "${PICTURE_DELTA} could not read ${file}")
      endif()
      pack(${differences} delta_hex delta_packed)
      file(REMOVE ${differences})
      if(delta_packed LESS packed)
        set(hex "${delta_hex}")
        set(packed ${delta_packed})
        set(delta ", ${delta_stride}, ${delta_row_bytes}")
      endif()
    endif()
  else()
    file(READ ${file} hex HEX)
  endif()
  # Each one padded to a multiple of four bytes, so that each begins at a word.
  string(LENGTH "${hex}" digits)
  math(EXPR stored "${digits} / 2")
  math(EXPR padding "(4 - ${stored} % 4) % 4")
  string(REPEAT "00" ${padding} pad)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}${pad}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
  # Into kData, or into kLater or kScaled in a section of its own.
  list(FIND LATER ${file} later_index)
  list(FIND SCALED ${file} scaled_index)
  if(LATER_SECTION AND later_index GREATER -1)
    set(part later)
    set(array kLater)
  elseif(SCALED_SECTION AND scaled_index GREATER -1)
    set(part scaled)
    set(array kScaled)
  else()
    set(part body)
    set(array kData)
  endif()
  string(APPEND ${part} "// ${name}\n${bytes}\n")
  string(APPEND table "    {\"${name}\", ${array} + ${${part}_size}, ${size}, ${packed}, ${head}${delta}},\n")
  math(EXPR ${part}_size "${${part}_size} + ${stored} + ${padding}")
endforeach()
set(later_array "")
if(LATER_SECTION)
  set(later_array "__attribute__((section(\"${LATER_SECTION}\"))) alignas(4) const unsigned char kLater[] = {
${later}0};
")
endif()
if(SCALED_SECTION)
  string(APPEND later_array "__attribute__((section(\"${SCALED_SECTION}\"))) alignas(4) const unsigned char kScaled[] = {
${scaled}0};
")
endif()
set(heads_at ${body_size})
file(WRITE ${OUT}.tmp "// Generated from resources/ by cmake/embed.cmake. Do not edit.
#include \"${HEADER}\"

namespace {
constexpr unsigned kHeads = ${heads_at};
alignas(4) const unsigned char kData[] = {
${body}${heads}0};
${later_array}const vcl::TResource kResources[] = {
${table}};
}  // namespace

namespace vcl {
const TResourceSource& EmbeddedResources() {
  static const ${TABLE} Table(kResources, sizeof kResources / sizeof kResources[0]);
  return Table;
}
}  // namespace vcl
")
file(RENAME ${OUT}.tmp ${OUT})
