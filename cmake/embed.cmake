# cmake -DOUT=file.cpp -DBASE=dir -DFILES=a;b;c -P embed.cmake
# Writes a C++ source holding each file's bytes, named by its path relative to BASE.
set(body "")
set(table "")
set(index 0)
foreach(file IN LISTS FILES)
  file(RELATIVE_PATH name ${BASE} ${file})
  file(READ ${file} hex HEX)
  string(LENGTH "${hex}" length)
  math(EXPR size "${length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
  string(APPEND body "alignas(4) const unsigned char kData${index}[${size} + 1] = {\n${bytes}0};\n")
  string(APPEND table "    {\"${name}\", kData${index}, ${size}},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE ${OUT}.tmp "// Generated from resources/ by cmake/embed.cmake. Do not edit.
#include \"vcl/Resources.h\"

namespace {
${body}
const vcl::TResource kResources[] = {
${table}};
}  // namespace

namespace vcl {
const TResourceSource& EmbeddedResources() {
  static const TResourceTable Table(kResources, sizeof kResources / sizeof kResources[0]);
  return Table;
}
}  // namespace vcl
")
file(RENAME ${OUT}.tmp ${OUT})
