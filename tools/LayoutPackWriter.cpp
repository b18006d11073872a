#include "LayoutPackWriter.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "vcl/LayoutPack.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

using TByteVector = std::vector<std::uint8_t>;

struct TEntry {
  std::string Name;
  TByteVector Stored;  // as held in the pack
  std::size_t Size = 0;
  std::size_t Packed = 0;
  std::size_t HeadSize = 0;  // the headers, where the entry is a packed picture
};

std::uint32_t LittleEndian(const TByteVector& Bytes, std::size_t At, int Size) {
  std::uint32_t Value = 0;
  for (int I = Size; I-- > 0;) Value = Value << 8 | (At + I < Bytes.size() ? Bytes[At + I] : 0);
  return Value;
}

void Put(TByteVector& Out, std::uint32_t Value, int Size = 4) {
  for (int I = 0; I < Size; ++I) Out.push_back(static_cast<std::uint8_t>(Value >> (8 * I)));
}

TByteVector ReadAll(const fs::path& Path) {
  std::ifstream In(Path, std::ios::binary);
  return {std::istreambuf_iterator<char>(In), {}};
}

// Bytes as LZ4 blocks of 256 KB that each unpack on their own, by the lz4 program at its best
// ratio: its frame's 7-byte header dropped, its blocks and end mark kept (see UnpackBlocks), as
// the build packs the built-in pictures. Started with its words apart, never through a shell.
std::string Pack(const TByteVector& Bytes, const fs::path& Work, TByteVector& Out) {
  const fs::path In = Work / "in", Frame = Work / "in.lz4";
  std::ofstream(In, std::ios::binary)
      .write(reinterpret_cast<const char*>(Bytes.data()),
             static_cast<std::streamsize>(Bytes.size()));
  std::string InName = In.string(), FrameName = Frame.string();
  const char* Argv[] = {
      "lz4",  "-q", "-f", "-12", "-B5", "-BI", "--no-frame-crc", InName.c_str(), FrameName.c_str(),
      nullptr};
  pid_t Child = 0;
  if (posix_spawnp(&Child, "lz4", nullptr, nullptr, const_cast<char**>(Argv), environ) != 0)
    return "cannot start the lz4 program (the lz4 package): " + std::string(std::strerror(errno));
  int Status = 0;
  if (waitpid(Child, &Status, 0) != Child || !WIFEXITED(Status) || WEXITSTATUS(Status) != 0)
    return "the lz4 program could not pack a picture";
  const TByteVector Whole = ReadAll(Frame);
  // Independent blocks of 64 or 256 KB, no content size, no dictionary.
  if (Whole.size() < 7 || LittleEndian(Whole, 0, 4) != 0x184D2204 || Whole[4] != 0x60 ||
      (Whole[5] != 0x40 && Whole[5] != 0x50))
    return "the lz4 program wrote a frame the launcher does not read";
  Out.assign(Whole.begin() + 7, Whole.end());
  return "";
}

bool Later(const std::string& Name) { return Name.find("2x/") != std::string::npos; }
int Rank(const std::string& Name) {
  if (Name.ends_with(".dfm")) return 0;
  if (Name.ends_with(".ico")) return 1;
  return Later(Name) ? 3 : 2;
}

}  // namespace

std::string WriteLayoutPack(const std::string& Out, const vcl::TResourceSource& Resources,
                            const std::set<std::string>& Names) {
  std::vector<std::string> Order(Names.begin(), Names.end());
  std::stable_sort(Order.begin(), Order.end(),
                   [](const std::string& A, const std::string& B) { return Rank(A) < Rank(B); });
  char Template[] = "/tmp/layout-pack.XXXXXX";
  if (!mkdtemp(Template))
    return "cannot make a folder to work in: " + std::string(std::strerror(errno));
  const fs::path Work = Template;

  std::vector<TEntry> Entries;
  std::string Fault;
  for (const std::string& Name : Order) {
    const vcl::TBytes Bytes = Resources.Find(Name);
    TEntry Entry{Name, TByteVector(Bytes.begin(), Bytes.end()), Bytes.size()};
    const bool Picture = Name.ends_with(".bmp") || Name.ends_with(".ico");
    if (Picture && !Entry.Stored.empty()) {
      if (Name.ends_with(".bmp"))
        Entry.HeadSize = std::clamp<std::size_t>(LittleEndian(Entry.Stored, 10, 4), 54, Entry.Size);
      TByteVector Packed;
      Fault = Pack(Entry.Stored, Work, Packed);
      if (!Fault.empty()) break;
      Entry.Packed = Packed.size();
      Entry.Stored = std::move(Packed);
    }
    Entries.push_back(std::move(Entry));
  }
  fs::remove_all(Work);
  if (!Fault.empty()) return Fault;

  // The index first, then the headers of the pictures, then the entries' bytes, each at a word.
  TByteVector Index;
  Index.insert(Index.end(), {'V', 'X', 'P', 'K'});
  Put(Index, vcl::kLayoutPackVersion);
  Put(Index, static_cast<std::uint32_t>(Entries.size()));
  std::size_t IndexSize = Index.size();
  for (const TEntry& E : Entries) IndexSize += 2 + E.Name.size() + 8 * 4;
  std::size_t At = (IndexSize + 3) / 4 * 4;
  TByteVector Heads, Data;
  const std::size_t HeadsAt = At;
  for (const TEntry& E : Entries) At += E.Packed ? E.HeadSize : 0;
  At = (At + 3) / 4 * 4;
  for (const TEntry& E : Entries) {
    Put(Index, static_cast<std::uint32_t>(E.Name.size()), 2);
    Index.insert(Index.end(), E.Name.begin(), E.Name.end());
    Put(Index, static_cast<std::uint32_t>(E.Size));
    Put(Index, static_cast<std::uint32_t>(E.Packed));
    Put(Index, static_cast<std::uint32_t>(At + Data.size()));
    Put(Index, static_cast<std::uint32_t>(E.Stored.size()));
    const bool Head = E.Packed && E.HeadSize;
    Put(Index, static_cast<std::uint32_t>(Head ? HeadsAt + Heads.size() : 0));
    Put(Index, static_cast<std::uint32_t>(Head ? E.HeadSize : 0));
    Put(Index, 0);  // rows held as they are
    Put(Index, 0);
    if (Head) {
      const vcl::TBytes Whole = Resources.Find(E.Name);
      Heads.insert(Heads.end(), Whole.begin(), Whole.begin() + static_cast<long>(E.HeadSize));
    }
    Data.insert(Data.end(), E.Stored.begin(), E.Stored.end());
    Data.resize((Data.size() + 3) / 4 * 4);
  }
  TByteVector File = std::move(Index);
  File.resize(HeadsAt);
  File.insert(File.end(), Heads.begin(), Heads.end());
  File.resize(At);
  File.insert(File.end(), Data.begin(), Data.end());
  if (File.size() > 0xFFFFFFF0u)
    return "the layout's pictures are more than a pack can hold (4 GB)";
  Put(File, vcl::PackChecksum(File));

  const std::string Partial = Out + ".partial";
  std::ofstream Pack(Partial, std::ios::binary);
  Pack.write(reinterpret_cast<const char*>(File.data()), static_cast<std::streamsize>(File.size()));
  Pack.close();
  std::error_code Error;
  if (!Pack || (fs::rename(Partial, Out, Error), Error)) {
    fs::remove(Partial, Error);
    return "cannot write " + Out;
  }
  return "";
}
