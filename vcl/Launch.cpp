#include "vcl/Launch.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace vcl {
namespace {

bool IsSpace(char C) { return C == ' ' || C == '\t'; }

std::string_view Trim(std::string_view S) {
  while (!S.empty() && IsSpace(S.front())) S.remove_prefix(1);
  while (!S.empty() && IsSpace(S.back())) S.remove_suffix(1);
  return S;
}

bool EndsWithExe(std::string_view Word) {
  if (Word.size() < 4) return false;
  std::string Tail(Word.substr(Word.size() - 4));
  std::transform(Tail.begin(), Tail.end(), Tail.begin(),
                 [](unsigned char C) { return std::tolower(C); });
  return Tail == ".exe";
}

bool EqualsIgnoringCase(std::string_view A, std::string_view B) {
  return A.size() == B.size() &&
         std::equal(A.begin(), A.end(), B.begin(), [](unsigned char X, unsigned char Y) {
           return std::tolower(X) == std::tolower(Y);
         });
}

std::vector<std::string> SplitWords(std::string_view S) {
  std::vector<std::string> Words;
  size_t I = 0;
  while (I < S.size()) {
    while (I < S.size() && IsSpace(S[I])) ++I;
    if (I == S.size()) break;
    std::string Word;
    bool Quoted = false;
    for (; I < S.size() && (Quoted || !IsSpace(S[I])); ++I) {
      if (S[I] == '"')
        Quoted = !Quoted;
      else
        Word += S[I];
    }
    Words.push_back(std::move(Word));
  }
  return Words;
}

bool IsAbsolute(std::string_view Path) {
  if (!Path.empty() && (Path[0] == '/' || Path[0] == '\\')) return true;
  return Path.size() >= 2 && std::isalpha(static_cast<unsigned char>(Path[0])) && Path[1] == ':';
}

std::string ToNative(std::string Path, char Delimiter) {
  if (Delimiter == '/') std::replace(Path.begin(), Path.end(), '\\', '/');
  return Path;
}

// Path with native separators, a relative one (".\\" or not) taken against the launcher's folder.
std::string InLauncherFolder(std::string Path, const std::string& LauncherFolder,
                             char PathDelimiter) {
  Path = ToNative(std::move(Path), PathDelimiter);
  if (Path.size() >= 2 && Path[0] == '.' && (Path[1] == '/' || Path[1] == '\\')) Path.erase(0, 2);
  if (IsAbsolute(Path)) return Path;
  const bool Separated = !LauncherFolder.empty() && LauncherFolder.back() == PathDelimiter;
  return LauncherFolder + (Separated ? "" : std::string(1, PathDelimiter)) + Path;
}

}  // namespace

TCommandLine SplitCommandLine(std::string_view Line) {
  Line = Trim(Line);
  TCommandLine Result;
  size_t ProgramEnd = 0;  // where the arguments begin
  if (!Line.empty() && Line[0] == '"') {
    const size_t Close = Line.find('"', 1);
    Result.Program = std::string(
        Line.substr(1, Close == std::string_view::npos ? std::string_view::npos : Close - 1));
    ProgramEnd = Close == std::string_view::npos ? Line.size() : Close + 1;
  } else {
    size_t FirstWordEnd = std::string_view::npos;
    for (size_t Start = 0; Start < Line.size();) {
      size_t End = Start;
      while (End < Line.size() && !IsSpace(Line[End])) ++End;
      if (FirstWordEnd == std::string_view::npos) FirstWordEnd = End;
      if (EndsWithExe(Line.substr(Start, End - Start))) {
        ProgramEnd = End;
        break;
      }
      Start = End;
      while (Start < Line.size() && IsSpace(Line[Start])) ++Start;
    }
    if (ProgramEnd == 0) ProgramEnd = FirstWordEnd == std::string_view::npos ? 0 : FirstWordEnd;
    Result.Program = std::string(Line.substr(0, ProgramEnd));
  }
  const std::string_view Rest = Trim(Line.substr(ProgramEnd));
  Result.Parameters = std::string(Rest);
  Result.Arguments = SplitWords(Rest);
  return Result;
}

std::optional<TStartRequest> ResolveCommandLine(std::string_view Line,
                                                const std::string& LauncherFolder,
                                                char PathDelimiter) {
  TCommandLine Command = SplitCommandLine(Line);
  if (Command.Program.empty()) return std::nullopt;

  TStartRequest Request;
  Request.Folder = LauncherFolder;
  Request.Parameters = ToNative(std::move(Command.Parameters), PathDelimiter);
  for (std::string& Argument : Command.Arguments)
    Request.Arguments.push_back(ToNative(std::move(Argument), PathDelimiter));

  if (EqualsIgnoringCase(Command.Program, "explorer.exe")) {
    Request.FileBrowser = true;
    Request.Program = "explorer.exe";
    return Request;
  }
  Request.Program = InLauncherFolder(std::move(Command.Program), LauncherFolder, PathDelimiter);
  return Request;
}

std::optional<TStartRequest> ResolveDocument(std::string_view File,
                                             const std::string& LauncherFolder,
                                             char PathDelimiter) {
  File = Trim(File);
  if (File.empty()) return std::nullopt;
  TStartRequest Request;
  Request.Folder = LauncherFolder;
  Request.Document = true;
  Request.Program = InLauncherFolder(std::string(File), LauncherFolder, PathDelimiter);
  return Request;
}

std::string DescribeFailure(const TStartFailure& Failure, const std::string& LauncherFolder) {
  std::string What = "start " + Failure.Program;
  if (!Failure.Opening.empty())
    What = "open " + (Failure.Opening == LauncherFolder ? "the disc's folder" : Failure.Opening);
  return "Cannot " + What + ": " + Failure.Reason + ".";
}

std::string FolderKey(std::string_view Folder) {
  std::uint64_t Hash = 14695981039346656037ull;
  for (const char C : Folder) {
    Hash ^= static_cast<unsigned char>(C);
    Hash *= 1099511628211ull;
  }
  std::string Key(16, '0');
  for (int Digit = 15; Digit >= 0; --Digit, Hash >>= 4)
    Key[static_cast<std::size_t>(Digit)] = "0123456789abcdef"[Hash & 0xF];
  return Key;
}

}  // namespace vcl
