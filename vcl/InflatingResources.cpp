#include "vcl/InflatingResources.h"

#include <zlib.h>

#include "vcl/Types.h"

namespace vcl {

TInflatingResourceTable::TInflatingResourceTable(const TResource* Entries, std::size_t Count)
    : Entries(Entries), Count(Count), Inflated(Count) {}

const TResource* TInflatingResourceTable::Entry(const std::string& Name) const {
  for (std::size_t I = 0; I < Count; ++I)
    if (Name == Entries[I].Name) return &Entries[I];
  return nullptr;
}

TResourceSource::THead TInflatingResourceTable::FindHead(const std::string& Name) const {
  const TResource* E = Entry(Name);
  if (!E) return {};
  if (E->Packed && E->Head) return {{E->Head, E->HeadSize}, E->Size};
  return {Find(Name), E->Size};
}

TBytes TInflatingResourceTable::Find(const std::string& Name) const {
  const TResource* E = Entry(Name);
  if (!E) return {};
  if (!E->Packed) return {E->Data, E->Size};
  std::unique_ptr<std::uint8_t[]>& Kept = Inflated[static_cast<std::size_t>(E - Entries)];
  if (!Kept) {
    auto Bytes = std::make_unique_for_overwrite<std::uint8_t[]>(E->Size);  // inflate fills it
    z_stream Stream{};
    // 16 + MAX_WBITS: a gzip stream, header and trailer checked.
    bool Whole = inflateInit2(&Stream, 16 + MAX_WBITS) == Z_OK;
    if (Whole) {
      Stream.next_in = const_cast<Bytef*>(E->Data);
      Stream.avail_in = static_cast<uInt>(E->Packed);
      Stream.next_out = Bytes.get();
      Stream.avail_out = static_cast<uInt>(E->Size);
      Whole = inflate(&Stream, Z_FINISH) == Z_STREAM_END && Stream.total_out == E->Size;
      inflateEnd(&Stream);
    }
    if (!Whole) throw EReadError(std::string("Resource ") + E->Name + " is damaged");
    Kept = std::move(Bytes);
  }
  return {Kept.get(), E->Size};
}

}  // namespace vcl
