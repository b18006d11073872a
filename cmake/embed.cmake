# cmake -DOUT=file.cpp -DBASE=dir -DFILES=a;b;c [-DCOMPRESS=ON] -P embed.cmake
# Writes a C++ source holding each file's bytes, named by its path relative to BASE. With
# COMPRESS, each picture (.bmp) is held as a gzip stream, which the program inflates on first use,
# and its headers as they are, all of them together in kHeads, for reading the pictures' sizes
# without inflating them (and without reading more of the program than that).
set(body "")
if(COMPRESS)
  set(TABLE TInflatingResourceTable)
  set(HEADER vcl/InflatingResources.h)
else()
  set(TABLE TResourceTable)
  set(HEADER vcl/Resources.h)
endif()
set(table "")
set(heads "")
set(heads_size 0)
set(index 0)
foreach(file IN LISTS FILES)
  file(RELATIVE_PATH name ${BASE} ${file})
  file(SIZE ${file} size)
  set(packed 0)
  set(head "nullptr, 0")
  if(COMPRESS AND file MATCHES "\\.bmp$")
    # The headers end where the pixels begin: at the offset in bytes 10 to 13, at least 54 (the
    # smallest there is) and at most the file.
    file(READ ${file} start LIMIT 14 HEX)
    string(SUBSTRING "${start}" 20 8 offset)
    string(REGEX REPLACE "(..)(..)(..)(..)" "\\4\\3\\2\\1" offset "${offset}")
    math(EXPR head_size "0x0${offset}")
    if(head_size LESS 54)
      set(head_size 54)
    endif()
    if(head_size GREATER size)
      set(head_size ${size})
    endif()
    file(READ ${file} head_hex LIMIT ${head_size} HEX)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," head_bytes "${head_hex}")
    string(APPEND heads "${head_bytes}\n")
    set(head "kHeads + ${heads_size}, ${head_size}")
    math(EXPR heads_size "${heads_size} + ${head_size}")
    set(gz ${OUT}.${index}.gz)
    file(ARCHIVE_CREATE OUTPUT ${gz} PATHS ${file} FORMAT raw COMPRESSION GZip
         COMPRESSION_LEVEL 9)
    file(SIZE ${gz} packed)
    file(READ ${gz} hex HEX)
    file(REMOVE ${gz})
  else()
    file(READ ${file} hex HEX)
  endif()
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
  string(APPEND body "alignas(4) const unsigned char kData${index}[] = {\n${bytes}0};\n")
  string(APPEND table "    {\"${name}\", kData${index}, ${size}, ${packed}, ${head}},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE ${OUT}.tmp "// Generated from resources/ by cmake/embed.cmake. Do not edit.
#include \"${HEADER}\"

namespace {
const unsigned char kHeads[] = {
${heads}0};
${body}
const vcl::TResource kResources[] = {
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
