// Running a program that lost its run bit through its loader or its interpreter.
#include "backends/posix/PosixLoader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace vcl {
namespace {

// Works out how to start a file the system refuses to execute. PlanRun first sorts out the files
// that need no detour, then opens the file and asks ElfInterpreter for a loader and, failing that,
// ScriptInterpreter for the words of a "#!" line. Whatever they name must pass Runnable before it
// goes into the plan. An empty plan means the file itself is started. The helpers read with pread
// at explicit offsets, so they share one descriptor in any order.
constexpr std::size_t kLongestInterpreter = 4096;
constexpr unsigned char kElfMagic[4] = {0x7f, 'E', 'L', 'F'};

// Reads Size bytes at Offset in full, or fails.
bool ReadAt(int Descriptor, void* Into, std::size_t Size, std::uint64_t Offset) {
  // A short read counts as a failure, so a truncated file is turned down, not parsed from a
  // half-filled buffer.
  return pread(Descriptor, Into, Size, static_cast<off_t>(Offset)) == static_cast<ssize_t>(Size);
}

// An unsigned field of Size bytes in the file's own byte order.
std::uint64_t Field(const unsigned char* At, int Size, bool BigEndian) {
  std::uint64_t Value = 0;
  // The lowest byte is taken first: 34 00 in a little-endian file and 00 34 in a big-endian one
  // both give 0x34.
  for (int I = 0; I < Size; ++I)
    Value |= std::uint64_t{At[BigEndian ? Size - 1 - I : I]} << (8 * I);
  return Value;
}

bool Runnable(const std::string& File) {
  struct stat Info {};
  // A relative name would depend on the working folder, which Start changes before the spawn.
  // Folders can pass X_OK too, hence S_ISREG.
  return !File.empty() && File[0] == '/' && stat(File.c_str(), &Info) == 0 &&
         S_ISREG(Info.st_mode) && access(File.c_str(), X_OK) == 0;
}

// The interpreter and its one optional argument from a "#!" line, as the kernel splits it.
std::vector<std::string> ScriptInterpreter(int Descriptor) {
  char Head[256];
  const ssize_t Length = pread(Descriptor, Head, sizeof Head, 0);
  if (Length < 2 || Head[0] != '#' || Head[1] != '!') return {};
  std::string Line(Head + 2, static_cast<std::size_t>(Length) - 2);
  Line = Line.substr(0, Line.find('\n'));
  const auto IsBlank = [](char C) { return C == ' ' || C == '\t'; };
  std::size_t Start = 0;
  while (Start < Line.size() && IsBlank(Line[Start])) ++Start;
  std::size_t End = Start;
  while (End < Line.size() && !IsBlank(Line[End])) ++End;
  std::vector<std::string> Words{Line.substr(Start, End - Start)};
  while (End < Line.size() && IsBlank(Line[End])) ++End;
  // The rest stays one argument, inner blanks included: "#! /usr/bin/env -S sh -e" gives
  // "/usr/bin/env" and "-S sh -e".
  std::string Argument = Line.substr(End);
  while (!Argument.empty() && IsBlank(Argument.back())) Argument.pop_back();
  if (!Argument.empty()) Words.push_back(Argument);
  return Words;
}

}  // namespace

std::optional<std::string> ElfInterpreter(int Descriptor) {
  unsigned char Header[64];
  if (!ReadAt(Descriptor, Header, sizeof Header, 0) || std::memcmp(Header, kElfMagic, 4) != 0)
    return std::nullopt;
  const bool Wide = Header[4] == 2;  // ELFCLASS64
  const bool BigEndian = Header[5] == 2;
  const std::uint64_t HeadersAt = Field(Header + (Wide ? 32 : 28), Wide ? 8 : 4, BigEndian);
  const std::uint64_t EntrySize = Field(Header + (Wide ? 54 : 42), 2, BigEndian);
  const std::uint64_t Count = Field(Header + (Wide ? 56 : 44), 2, BigEndian);
  // The loop steps by the file's own EntrySize but reads 56 or 32 bytes, so larger entries are
  // fine and smaller ones would overlap.
  if (EntrySize < (Wide ? 56u : 32u)) return std::nullopt;
  for (std::uint64_t I = 0; I < Count; ++I) {
    unsigned char Entry[56];
    if (!ReadAt(Descriptor, Entry, Wide ? 56 : 32, HeadersAt + I * EntrySize)) return std::nullopt;
    if (Field(Entry, 4, BigEndian) != 3) continue;  // PT_INTERP
    const std::uint64_t At = Field(Entry + (Wide ? 8 : 4), Wide ? 8 : 4, BigEndian);
    const std::uint64_t Size = Field(Entry + (Wide ? 32 : 16), Wide ? 8 : 4, BigEndian);
    // Size comes from the file, so it is bounded before it sets an allocation.
    if (Size == 0 || Size > kLongestInterpreter) return std::nullopt;
    std::string Path(Size, '\0');
    if (!ReadAt(Descriptor, Path.data(), Path.size(), At)) return std::nullopt;
    // The stored size counts the closing NUL, which must not stay in the path.
    Path.resize(std::strlen(Path.c_str()));
    return Path;
  }
  return std::nullopt;
}

TRunPlan PlanRun(const std::string& Path) {
  // Other errors, such as a missing file, are left for the start itself to report.
  if (access(Path.c_str(), X_OK) == 0 || errno != EACCES) return {};
  struct stat Info {};
  if (stat(Path.c_str(), &Info) != 0 || !S_ISREG(Info.st_mode)) return {};
  struct statvfs Mount {};
  if (statvfs(Path.c_str(), &Mount) == 0 && (Mount.f_flag & ST_NOEXEC))
    return {{}, "the file system it is on is mounted noexec, which lets no program on it run"};
  const int Descriptor = open(Path.c_str(), O_RDONLY | O_CLOEXEC);
  if (Descriptor < 0) return {};  // unreadable as well: the start says "Permission denied"
  const std::optional<std::string> Loader = ElfInterpreter(Descriptor);
  const std::vector<std::string> Script =
      Loader ? std::vector<std::string>{} : ScriptInterpreter(Descriptor);
  unsigned char Magic[4] = {};
  // ElfInterpreter returns nothing both for a non-ELF file and for an ELF file without a loader;
  // the magic tells them apart.
  const bool Elf = ReadAt(Descriptor, Magic, 4, 0) && std::memcmp(Magic, kElfMagic, 4) == 0;
  close(Descriptor);

  const std::string Lost = "it has lost its run bit";
  if (Loader) {
    if (Runnable(*Loader)) return {{*Loader}, ""};
    return {{}, Lost + ", and the loader it names (" + *Loader + ") is not on this system"};
  }
  if (Elf) return {{}, Lost + ", and a statically linked program cannot be started without it"};
  if (!Script.empty()) {
    // With {"/bin/sh", "-e"} Start runs /bin/sh -e followed by the program's path.
    if (Runnable(Script[0])) return {Script, ""};
    return {{}, Lost + ", and the interpreter it names (" + Script[0] + ") is not on this system"};
  }
  return {{}, Lost + ", and it is neither a program nor a script"};
}

}  // namespace vcl
