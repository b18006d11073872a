#include "vcl/PackedResources.h"

#include <algorithm>
#include <cstring>

#include "vcl/Types.h"

namespace vcl {

namespace {

// A block's bytes, read in order; Byte reads 0 past the end, so its callers check Left first
// where that matters.
class TBlockReader {
 public:
  TBlockReader(const std::uint8_t* At, const std::uint8_t* End) : At(At), End(End) {}
  std::size_t Left() const { return static_cast<std::size_t>(End - At); }
  std::uint8_t Byte() { return At < End ? *At++ : 0; }
  const std::uint8_t* Take(std::size_t Count) {
    const std::uint8_t* Taken = At;
    At += Count;
    return Taken;
  }
  // A length of 15 in a token goes on in bytes, each adding up to 255, the last one less.
  bool Length(std::size_t& Length) {
    if (Length != 15) return true;
    for (std::uint8_t More = 255; More == 255;) {
      if (At == End) return false;
      More = *At++;
      Length += More;
    }
    return true;
  }

 private:
  const std::uint8_t* At;
  const std::uint8_t* End;
};

// One block's sequences: literals copied, then a match from earlier output, until the block ends
// with literals.
bool UnpackBlock(TBlockReader In, std::uint8_t* Start, std::uint8_t*& Out, std::uint8_t* End) {
  while (In.Left()) {
    const std::uint8_t Token = In.Byte();
    std::size_t Literals = Token >> 4;
    if (!In.Length(Literals) || Literals > In.Left() ||
        Literals > static_cast<std::size_t>(End - Out))
      return false;
    std::memcpy(Out, In.Take(Literals), Literals);
    Out += Literals;
    if (!In.Left()) return true;  // the last sequence has no match
    if (In.Left() < 2) return false;
    const std::size_t Low = In.Byte();  // little-endian, read in order
    const std::size_t Offset = Low | static_cast<std::size_t>(In.Byte()) << 8;
    std::size_t Length = Token & 15;
    if (!In.Length(Length)) return false;
    Length += 4;
    if (Offset == 0 || Offset > static_cast<std::size_t>(Out - Start) ||
        Length > static_cast<std::size_t>(End - Out))
      return false;
    // A match may overlap what it makes (a run repeats its first Offset bytes): copied in pieces
    // that never overlap, each as long as all made since the match's start.
    const std::uint8_t* From = Out - Offset;
    while (Length) {
      const std::size_t Piece = std::min(Length, static_cast<std::size_t>(Out - From));
      std::memcpy(Out, From, Piece);
      Out += Piece;
      Length -= Piece;
    }
  }
  return true;
}

// Adds the differences of a picture's rows back up (see TResource::DeltaStride), each channel
// summed in a register of its own.
void AddUpRows(std::uint8_t* Rows, std::size_t Size, std::size_t Stride, std::size_t RowBytes) {
  for (std::uint8_t* Row = Rows; Stride && Size >= Stride; Row += Stride, Size -= Stride) {
    if (RowBytes < 3) continue;
    std::uint8_t B = Row[0], G = Row[1], R = Row[2];
    for (std::size_t X = 3; X + 3 <= RowBytes; X += 3) {
      Row[X] = B = static_cast<std::uint8_t>(B + Row[X]);
      Row[X + 1] = G = static_cast<std::uint8_t>(G + Row[X + 1]);
      Row[X + 2] = R = static_cast<std::uint8_t>(R + Row[X + 2]);
    }
  }
}

// Unpacks a resource a block at a time into a buffer of a block and a row. Each piece it hands
// out ends where a row does, so that rows held as differences are added up whole; what is left
// of a row goes first in the next piece.
class TPackedReader : public TResourceSource::TReader {
 public:
  explicit TPackedReader(const TResource& E)
      : E(E),
        In(E.Data),
        Capacity(E.DeltaStride + std::min(kPackedBlockLimit, E.Size)),  // no more than it makes
        Buffer(std::make_unique_for_overwrite<std::uint8_t[]>(Capacity)) {}

  TBytes Next() override {
    std::memmove(Buffer.get(), Buffer.get() + Handed, Held);
    Done += Handed;
    std::size_t Made = Held;
    for (;;) {
      if (Ended) {
        Handed = Made;
        break;
      }
      Made = UnpackNextBlock(Made);
      Handed = Ended ? Made : WholeRows(Made);
      if (Handed) break;
    }
    Held = Made - Handed;
    if (E.DeltaStride) {
      const std::size_t Rows = std::max(Done, E.HeadSize), End = Done + Handed;
      if (End > Rows)
        AddUpRows(Buffer.get() + (Rows - Done), End - Rows, E.DeltaStride, E.DeltaRowBytes);
    }
    return {Buffer.get(), Handed};
  }

 private:
  // Unpacks the next block after the Made bytes the buffer holds, or reads the end mark; the
  // bytes it holds then.
  std::size_t UnpackNextBlock(std::size_t Made) {
    const std::uint8_t* const InEnd = E.Data + E.Packed;
    if (InEnd - In < 4) Damaged();
    const std::uint32_t Word =
        In[0] | In[1] << 8 | In[2] << 16 | static_cast<std::uint32_t>(In[3]) << 24;
    In += 4;
    if (Word == 0) {
      if (In != InEnd || Done + Made != E.Size) Damaged();
      Ended = true;
      return Made;
    }
    const std::size_t Bytes = Word & 0x7FFFFFFFu;
    if (Bytes > static_cast<std::size_t>(InEnd - In)) Damaged();
    std::uint8_t* const Start = Buffer.get() + Made;
    std::uint8_t* Out = Start;
    std::uint8_t* const End = Buffer.get() + Capacity;
    if (Word & 0x80000000u) {
      if (Bytes > static_cast<std::size_t>(End - Out)) Damaged();
      std::memcpy(Out, In, Bytes);
      Out += Bytes;
    } else if (!UnpackBlock({In, In + Bytes}, Start, Out, End)) {  // on its own: from Start
      Damaged();
    }
    In += Bytes;
    Made = static_cast<std::size_t>(Out - Buffer.get());
    if (Done + Made > E.Size) Damaged();
    return Made;
  }

  // Of the Made bytes held, those up to where the last whole row ends (all of the headers).
  std::size_t WholeRows(std::size_t Made) const {
    const std::size_t End = Done + Made;
    if (!E.DeltaStride || End <= E.HeadSize) return Made;
    return E.HeadSize + (End - E.HeadSize) / E.DeltaStride * E.DeltaStride - Done;
  }

  [[noreturn]] void Damaged() const {
    throw EReadError(std::string("Resource ") + E.Name + " is damaged");
  }

  const TResource& E;
  const std::uint8_t* In;
  const std::size_t Capacity;
  std::unique_ptr<std::uint8_t[]> Buffer;
  std::size_t Done = 0;    // bytes of the resource before the buffer's first
  std::size_t Handed = 0;  // bytes at the buffer's front handed out last
  std::size_t Held = 0;    // bytes after those, of a row not yet whole
  bool Ended = false;
};

}  // namespace

bool UnpackBlocks(TBytes Packed, std::uint8_t* Out, std::size_t Size) {
  std::uint8_t* const Start = Out;
  std::uint8_t* const End = Out + Size;
  const std::uint8_t* In = Packed.data();
  const std::uint8_t* const InEnd = In + Packed.size();
  for (;;) {
    if (InEnd - In < 4) return false;
    const std::uint32_t Word =
        In[0] | In[1] << 8 | In[2] << 16 | static_cast<std::uint32_t>(In[3]) << 24;
    In += 4;
    if (Word == 0) return In == InEnd && Out == End;
    const std::size_t Bytes = Word & 0x7FFFFFFFu;
    if (Bytes > static_cast<std::size_t>(InEnd - In)) return false;
    if (Word & 0x80000000u) {
      if (Bytes > static_cast<std::size_t>(End - Out)) return false;
      std::memcpy(Out, In, Bytes);
      Out += Bytes;
    } else if (!UnpackBlock({In, In + Bytes}, Start, Out, End)) {
      return false;
    }
    In += Bytes;
  }
}

TPackedResourceTable::TPackedResourceTable(const TResource* Entries, std::size_t Count)
    : Entries(Entries), Count(Count), Unpacked(Count) {}

const TResource* TPackedResourceTable::Entry(const std::string& Name) const {
  for (std::size_t I = 0; I < Count; ++I)
    if (Name == Entries[I].Name) return &Entries[I];
  return nullptr;
}

TResourceSource::THead TPackedResourceTable::FindHead(const std::string& Name) const {
  const TResource* E = Entry(Name);
  if (!E) return {};
  if (E->Packed && E->Head) return {{E->Head, E->HeadSize}, E->Size};
  return {Find(Name), E->Size};
}

std::unique_ptr<TResourceSource::TReader> TPackedResourceTable::Open(
    const std::string& Name) const {
  const TResource* E = Entry(Name);
  if (!E) return nullptr;
  if (!E->Packed || Unpacked[static_cast<std::size_t>(E - Entries)])
    return TResourceSource::Open(Name);  // whole already
  if (E->HeadSize > E->Size || E->DeltaRowBytes > E->DeltaStride)
    throw EReadError(std::string("Resource ") + E->Name + " is damaged");
  return std::make_unique<TPackedReader>(*E);
}

TBytes TPackedResourceTable::Find(const std::string& Name) const {
  const TResource* E = Entry(Name);
  if (!E) return {};
  if (!E->Packed) return {E->Data, E->Size};
  std::unique_ptr<std::uint8_t[]>& Kept = Unpacked[static_cast<std::size_t>(E - Entries)];
  if (!Kept) {
    auto Bytes = std::make_unique_for_overwrite<std::uint8_t[]>(E->Size);  // unpacking fills it
    if (!UnpackBlocks({E->Data, E->Packed}, Bytes.get(), E->Size) || E->HeadSize > E->Size ||
        E->DeltaRowBytes > E->DeltaStride)
      throw EReadError(std::string("Resource ") + E->Name + " is damaged");
    AddUpRows(Bytes.get() + E->HeadSize, E->Size - E->HeadSize, E->DeltaStride, E->DeltaRowBytes);
    Kept = std::move(Bytes);
  }
  return {Kept.get(), E->Size};
}

}  // namespace vcl
