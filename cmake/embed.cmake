# cmake -DOUT=file.cpp -DBASE=dir -DFILES=a;b;c [-DCOMPRESS=ON] -P embed.cmake
# Writes a C++ source holding each file's bytes, named by its path relative to BASE. With
# COMPRESS, each picture (.bmp) and the icon (.ico) is held as a gzip stream, which the program
# inflates on first use.
set(body "")
if(COMPRESS)
  set(TABLE TInflatingResourceTable)
  set(HEADER vcl/InflatingResources.h)
else()
  set(TABLE TResourceTable)
  set(HEADER vcl/Resources.h)
endif()
set(table "")
set(index 0)
foreach(file IN LISTS FILES)
  file(RELATIVE_PATH name ${BASE} ${file})
  file(SIZE ${file} size)
  set(packed 0)
  if(COMPRESS AND file MATCHES "\\.(bmp|ico)$")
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
  string(APPEND table "    {\"${name}\", kData${index}, ${size}, ${packed}},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE ${OUT}.tmp "// Generated from resources/ by cmake/embed.cmake. Do not edit.
#include \"${HEADER}\"

namespace {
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
