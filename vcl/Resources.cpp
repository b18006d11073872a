#include "vcl/Resources.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace vcl {

TBytes TResourceTable::Find(const std::string& Name) const {
  for (std::size_t I = 0; I < Count; ++I)
    if (Name == Entries[I].Name) return {Entries[I].Data, Entries[I].Size};
  return {};
}

TBytes TFolderResources::Find(const std::string& Name) const {
  auto It = Cache.find(Name);
  if (It == Cache.end()) {
    std::ifstream In(Describe(Name), std::ios::binary);
    if (!In) return {};
    std::vector<std::uint8_t> Data((std::istreambuf_iterator<char>(In)), {});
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
