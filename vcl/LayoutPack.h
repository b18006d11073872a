// A layout and its pictures in one file, which a disc holds beside its launchers so that every
// author's disc has the same launchers: written by the disc tool (tools/layout_pack.cpp), read
// whole by the launcher at its start, in one read from the disc.
//
// The file, little-endian: "VXPK", a version (1) and the number of entries; each entry its
// name's length (two bytes) and name, then eight 32-bit numbers: its size, its packed size (0:
// held as it is), the offset and length of its bytes in the file, the offset and size of its
// headers, and its rows' difference stride and row bytes (see TResource); then the entries'
// bytes; last the Adler-32 checksum of everything before it (zlib's, which the launcher has for
// its icon already).
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "vcl/PackedResources.h"

namespace vcl {

constexpr const char* kLayoutPackName = "Veltrix.dat";
constexpr std::uint32_t kLayoutPackVersion = 1;

class TLayoutPack : public TResourceSource {
 public:
  // The pack in Bytes, which it keeps. Raises EReadError, naming Where, when they are not a
  // whole pack of this version.
  TLayoutPack(std::vector<std::uint8_t> Bytes, std::string Where);

  TBytes Find(const std::string& Name) const override { return FTable->Find(Name); }
  THead FindHead(const std::string& Name) const override { return FTable->FindHead(Name); }
  std::unique_ptr<TReader> Open(const std::string& Name) const override {
    return FTable->Open(Name);
  }
  std::string Describe(const std::string& Name) const override { return FWhere + ": " + Name; }
  bool Lasting() const override { return true; }  // held for the program's life

 private:
  std::vector<std::uint8_t> FBytes;
  std::string FWhere;
  std::vector<std::string> FNames;
  std::vector<TResource> FEntries;
  std::unique_ptr<TPackedResourceTable> FTable;
};

// The pack read whole from In, opened from Path (null: not opened, OpenError saying why):
// nothing when there is no such file; EReadError naming it when it is there but cannot be read
// whole or is damaged. Closes In.
std::unique_ptr<TLayoutPack> ReadLayoutPack(std::FILE* In, int OpenError, const std::string& Path);

// The checksum that ends a pack.
std::uint32_t PackChecksum(TBytes Bytes);

}  // namespace vcl
