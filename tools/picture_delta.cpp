// picture-delta IN OUT OFFSET STRIDE ROW-BYTES: writes IN to OUT with each pixel byte of its rows
// (ROW-BYTES of every STRIDE from OFFSET on) replaced by its difference from the same channel of
// the pixel before it, the row's first pixel as it is. Runs at build time: smooth pictures pack
// smaller so (see TResource::DeltaStride); the program adds the differences back up.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: picture-delta IN OUT OFFSET STRIDE ROW-BYTES\n");
    return 2;
  }
  std::ifstream In(argv[1], std::ios::binary);
  const bool Opened = In.is_open();
  std::vector<unsigned char> Data{std::istreambuf_iterator<char>(In), {}};
  const std::size_t Offset = std::strtoul(argv[3], nullptr, 10);
  const std::size_t Stride = std::strtoul(argv[4], nullptr, 10);
  const std::size_t RowBytes = std::strtoul(argv[5], nullptr, 10);
  if (!Opened || Stride == 0 || RowBytes > Stride || RowBytes % 3 || Offset > Data.size()) {
    std::fprintf(stderr, "picture-delta: cannot read %s as rows of %zu of %zu bytes from %zu\n",
                 argv[1], RowBytes, Stride, Offset);
    return 1;
  }
  for (std::size_t Row = Offset; Data.size() - Row >= Stride; Row += Stride)
    for (std::size_t X = RowBytes; X-- > 3;)
      Data[Row + X] = static_cast<unsigned char>(Data[Row + X] - Data[Row + X - 3]);
  std::ofstream Out(argv[2], std::ios::binary);
  Out.write(reinterpret_cast<const char*>(Data.data()), static_cast<std::streamsize>(Data.size()));
  return Out ? 0 : 1;
}
