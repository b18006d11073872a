// A table of resources some of which are built in packed (LZ4 blocks): those are unpacked on first
// use, and kept for the rest of the program. Their headers are built in as they are, for reading a
// picture's size without unpacking it. LZ4 because a start unpacks what it draws: it unpacks about
// five times as fast as inflating deflate does, for a fifth more bytes.
#pragma once

#include <memory>
#include <vector>

#include "vcl/Resources.h"

namespace vcl {

class TPackedResourceTable : public TResourceSource {
 public:
  TPackedResourceTable(const TResource* Entries, std::size_t Count);
  // A packed resource that does not unpack to exactly its size is reported as EReadError.
  TBytes Find(const std::string& Name) const override;
  THead FindHead(const std::string& Name) const override;
  // A resource not unpacked yet is read a block at a time and not kept.
  std::unique_ptr<TReader> Open(const std::string& Name) const override;
  bool Lasting() const override { return true; }  // built in, or unpacked and kept

 private:
  const TResource* Entry(const std::string& Name) const;

  const TResource* Entries;
  std::size_t Count;
  mutable std::vector<std::unique_ptr<std::uint8_t[]>> Unpacked;  // by entry, once unpacked
};

// Unpacks LZ4 blocks, each a little-endian 32-bit size (its top bit set: stored as it is) and that
// many bytes, up to a size of 0, into exactly Size bytes at Out. A block's matches may reach back
// into the blocks before it. False, with Out's contents unspecified, where the blocks are cut
// short, reach outside what was unpacked, or do not make exactly Size bytes.
bool UnpackBlocks(TBytes Packed, std::uint8_t* Out, std::size_t Size);

// The build packs each resource in blocks that unpack on their own to at most this many bytes,
// which is what lets TPackedResourceTable::Open read one a block at a time.
constexpr std::size_t kPackedBlockLimit = 256 * 1024;

}  // namespace vcl
