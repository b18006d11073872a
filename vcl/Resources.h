// Named byte blocks built into the program (the layout and its pictures), or read from a folder
// when the layout is checked at build time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace vcl {

using TBytes = std::span<const std::uint8_t>;

class TResourceSource {
 public:
  virtual ~TResourceSource() = default;
  // The named resource, or nothing (an empty span with a null data pointer) when there is none.
  virtual TBytes Find(const std::string& Name) const = 0;
  // Its first bytes, at least its headers, and the size of the whole, without unpacking it where
  // it is held packed; Head is nothing when there is no such resource.
  struct THead {
    TBytes Head;
    std::size_t Size = 0;
  };
  virtual THead FindHead(const std::string& Name) const {
    const TBytes Whole = Find(Name);
    return {Whole, Whole.size()};
  }
  // Reads a resource's bytes in order, a piece at a time.
  class TReader {
   public:
    virtual ~TReader() = default;
    // The next piece, empty once all is read; good until the next call. A packed resource that
    // turns out damaged is reported as EReadError.
    virtual TBytes Next() = 0;
  };
  // A reader of the named resource that holds no more of it than a piece, where it is held
  // packed and not yet unpacked: for a large one read through once. Null where there is none.
  // Here, the bytes Find returns, in one piece.
  virtual std::unique_ptr<TReader> Open(const std::string& Name) const {
    struct TWhole : TReader {
      explicit TWhole(TBytes Bytes) : Bytes(Bytes) {}
      TBytes Next() override { return std::exchange(Bytes, TBytes{}); }
      TBytes Bytes;
    };
    const TBytes Whole = Find(Name);
    if (!Whole.data()) return nullptr;
    return std::make_unique<TWhole>(Whole);
  }
  // How a message names the resource: its file where it has one.
  virtual std::string Describe(const std::string& Name) const { return Name; }
  // Whether what Find returns lasts as long as the program, so that a picture may draw from it
  // and keep no copy.
  virtual bool Lasting() const { return false; }
};

struct TResource {
  const char* Name;
  const unsigned char* Data;
  std::size_t Size;
  // Data is this many bytes of LZ4 blocks that unpack to Size (see UnpackBlocks); 0: none. Its
  // first HeadSize bytes unpacked are at Head, so that its headers are read without unpacking it.
  std::size_t Packed = 0;
  const unsigned char* Head = nullptr;
  std::size_t HeadSize = 0;
  // Where not 0, the packed bytes after the headers are rows of DeltaStride bytes whose first
  // DeltaRowBytes are pixels of three bytes, each byte after the first pixel's held as its
  // difference (modulo 256) from the same byte of the pixel before it.
  std::size_t DeltaStride = 0;
  std::size_t DeltaRowBytes = 0;
};

class TResourceTable : public TResourceSource {
 public:
  TResourceTable(const TResource* Entries, std::size_t Count) : Entries(Entries), Count(Count) {}
  TBytes Find(const std::string& Name) const override;
  bool Lasting() const override { return true; }  // built into the program

 private:
  const TResource* Entries;
  std::size_t Count;
};

// Files under a folder, read once on first use.
class TFolderResources : public TResourceSource {
 public:
  explicit TFolderResources(std::string Folder) : Folder(std::move(Folder)) {}
  TBytes Find(const std::string& Name) const override;
  std::string Describe(const std::string& Name) const override;

 private:
  std::string Folder;
  mutable std::map<std::string, std::vector<std::uint8_t>> Cache;
};

// The resources embedded by the build (the veltrix_resources library).
const TResourceSource& EmbeddedResources();

}  // namespace vcl
