#include "vcl/LayoutPack.h"

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "vcl/Types.h"

namespace vcl {

namespace {

// The pack's bytes in order; any read past their end is a damaged pack.
class TPackReader {
 public:
  TPackReader(TBytes Bytes, const std::string& Where) : FBytes(Bytes), FWhere(Where) {}
  std::uint32_t Number(int Size = 4) {
    Need(Size);
    std::uint32_t Value = 0;
    for (int I = Size; I-- > 0;) Value = Value << 8 | FBytes[FAt + I];
    FAt += Size;
    return Value;
  }
  std::string Text(std::size_t Size) {
    Need(Size);
    std::string Value(reinterpret_cast<const char*>(FBytes.data() + FAt), Size);
    FAt += Size;
    return Value;
  }
  // Size bytes at Offset, which must lie inside the pack.
  const std::uint8_t* At(std::uint32_t Offset, std::uint32_t Size) const {
    if (Offset > FBytes.size() || Size > FBytes.size() - Offset)
      Damaged("an entry reaches past its end");
    return FBytes.data() + Offset;
  }
  [[noreturn]] void Damaged(const std::string& Why) const {
    throw EReadError("The disc's layout " + FWhere + " cannot be read: " + Why);
  }

 private:
  void Need(std::size_t Size) const {
    if (Size > FBytes.size() - FAt) Damaged("it ends too soon");
  }
  TBytes FBytes;
  const std::string& FWhere;
  std::size_t FAt = 0;
};

}  // namespace

std::uint32_t PackChecksum(TBytes Bytes) {
  return static_cast<std::uint32_t>(adler32(1, Bytes.data(), static_cast<uInt>(Bytes.size())));
}

TLayoutPack::TLayoutPack(std::vector<std::uint8_t> Bytes, std::string Where)
    : FBytes(std::move(Bytes)), FWhere(std::move(Where)) {
  TPackReader Reader(FBytes, FWhere);
  if (FBytes.size() < 16 || std::memcmp(FBytes.data(), "VXPK", 4) != 0)
    Reader.Damaged("it is no layout of this launcher");
  const TBytes Body(FBytes.data(), FBytes.size() - 4);
  TPackReader Tail(TBytes(FBytes).subspan(Body.size()), FWhere);
  if (Tail.Number() != PackChecksum(Body)) Reader.Damaged("its bytes are damaged");
  Reader.Text(4);
  if (Reader.Number() != kLayoutPackVersion)
    Reader.Damaged("it was made for another version of the launcher");
  const std::uint32_t Count = Reader.Number();
  if (Count > FBytes.size() / 34) Reader.Damaged("it ends too soon");
  FNames.reserve(Count);
  FEntries.reserve(Count);
  for (std::uint32_t I = 0; I < Count; ++I) {
    FNames.push_back(Reader.Text(Reader.Number(2)));
    TResource Entry{};
    Entry.Size = Reader.Number();
    Entry.Packed = Reader.Number();
    const std::uint32_t Offset = Reader.Number(), Length = Reader.Number();
    const std::uint32_t HeadOffset = Reader.Number(), HeadSize = Reader.Number();
    Entry.DeltaStride = Reader.Number();
    Entry.DeltaRowBytes = Reader.Number();
    Entry.Data = Reader.At(Offset, Length);
    // LZ4 makes at most 255 bytes of one it reads: a size beyond that is damage, not a picture
    // to make room for.
    if (Entry.Packed ? Entry.Packed != Length || Entry.Size / 255 > Entry.Packed
                     : Entry.Size != Length)
      Reader.Damaged(FNames.back() + " is not of its size");
    if (HeadSize > Entry.Size) Reader.Damaged(FNames.back() + "'s headers are longer than it");
    // Rows of differences are a packed picture's, of three bytes a pixel, at most 16384 of them.
    if (Entry.DeltaRowBytes > Entry.DeltaStride || Entry.DeltaStride > 3 * 16384 + 3 ||
        Entry.DeltaRowBytes % 3 || (Entry.DeltaStride && !Entry.Packed))
      Reader.Damaged(FNames.back() + "'s rows are not a picture's");
    if (HeadSize) {
      Entry.Head = Reader.At(HeadOffset, HeadSize);
      Entry.HeadSize = HeadSize;
    }
    FEntries.push_back(Entry);
  }
  for (std::uint32_t I = 0; I < Count; ++I) FEntries[I].Name = FNames[I].c_str();
  FTable = std::make_unique<TPackedResourceTable>(FEntries.data(), FEntries.size());
}

std::unique_ptr<TLayoutPack> ReadLayoutPack(std::FILE* In, int OpenError, const std::string& Path) {
  if (!In) {
    if (OpenError == ENOENT) return nullptr;
    throw EReadError("The disc's layout " + Path + " cannot be read: " + std::strerror(OpenError));
  }
  // Read whole in one read where its size is known (one byte more, to see its end), else in
  // blocks to its end.
  long Expected = std::fseek(In, 0, SEEK_END) == 0 ? std::ftell(In) : -1;
  std::rewind(In);
  std::vector<std::uint8_t> Bytes;
  if (Expected >= 0 && Expected < (1L << 30)) Bytes.reserve(static_cast<std::size_t>(Expected) + 1);
  std::size_t Got = 0;
  do {
    Bytes.resize(Bytes.capacity() > Got ? Bytes.capacity() : Got + 256 * 1024);
    Got += std::fread(Bytes.data() + Got, 1, Bytes.size() - Got, In);
  } while (Got == Bytes.size());
  Bytes.resize(Got);
  const bool Failed = std::ferror(In);
  const int Error = errno;
  std::fclose(In);
  if (Failed)
    throw EReadError("The disc's layout " + Path + " cannot be read: " + std::strerror(Error));
  return std::make_unique<TLayoutPack>(std::move(Bytes), Path);
}

}  // namespace vcl
