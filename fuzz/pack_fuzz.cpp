// Any bytes as the pack of an author's layout beside the launcher, which a damaged disc may give
// it: its checksum made to fit (else nearly every input stops there), then read as the launcher
// reads it. Either a refusal (EReadError) or a pack whose every entry reads, whole, through its
// headers and a piece at a time, to the size its index gives, or is refused as damaged. Anything
// else is a fault.
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzSupport.h"
#include "vcl/LayoutPack.h"
#include "vcl/Types.h"

namespace {

// The names the seeds' packs hold, and one that none does.
const char* const kNames[] = {"Main.dfm", "atlas.ico", "pictures/backdrop.bmp",
                              "pictures/Setup-normal.bmp", "pictures/2x/Setup-press.bmp",
                              "none.bmp"};

void ReadEntry(const vcl::TLayoutPack& Pack, const char* Name) {
  try {
    const vcl::TResourceSource::THead Head = Pack.FindHead(Name);
    std::size_t Read = 0;
    if (auto Reader = Pack.Open(Name))
      for (vcl::TBytes Piece; !(Piece = Reader->Next()).empty();) Read += Piece.size();
    const vcl::TBytes Whole = Pack.Find(Name);
    FUZZ_EXPECT(!Head.Head.data() == !Whole.data());
    if (Whole.data()) FUZZ_EXPECT(Whole.size() == Head.Size && Read == Whole.size());
  } catch (const vcl::EReadError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  std::vector<std::uint8_t> Bytes(Data, Data + Size);
  if (Bytes.size() >= 4) {
    const std::uint32_t Sum = vcl::PackChecksum({Bytes.data(), Bytes.size() - 4});
    for (int I = 0; I < 4; ++I) Bytes[Bytes.size() - 4 + I] = static_cast<std::uint8_t>(Sum >> (8 * I));
  }
  try {
    const vcl::TLayoutPack Pack(std::move(Bytes), "fuzz");
    for (const char* Name : kNames) ReadEntry(Pack, Name);
  } catch (const vcl::EReadError&) {
  }
  return 0;
}
