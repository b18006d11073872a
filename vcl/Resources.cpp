#include "vcl/Resources.h"

#include <cstdio>
#include <cstring>

namespace vcl {

TBytes TResourceTable::Find(const std::string& Name) const {
  for (std::size_t I = 0; I < Count; ++I)
    if (Name == Entries[I].Name) return {Entries[I].Data, Entries[I].Size};
  return {};
}

TBytes TFolderResources::Find(const std::string& Name) const {
  auto It = Cache.find(Name);
  if (It == Cache.end()) {
    // stdio rather than a stream: the launcher links this file, and streams would bring their
    // locales into it.
    std::FILE* In = std::fopen(Describe(Name).c_str(), "rb");
    if (!In) return {};
    std::vector<std::uint8_t> Data;
    std::uint8_t Block[4096];
    for (std::size_t Got; (Got = std::fread(Block, 1, sizeof Block, In)) > 0;)
      Data.insert(Data.end(), Block, Block + Got);
    std::fclose(In);
    It = Cache.emplace(Name, std::move(Data)).first;
  }
  // A file that exists but is empty still counts as found.
  static const std::uint8_t kNone = 0;
  return It->second.empty() ? TBytes(&kNone, 0) : TBytes(It->second);
}

std::string TFolderResources::Describe(const std::string& Name) const {
  return Folder.empty() ? Name : Folder + "/" + Name;
}

}  // namespace vcl
