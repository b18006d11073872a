// Paths for starting programs: the launcher's own folder, and a program on PATH.
#include "backends/posix/PosixPaths.h"

#include <sys/stat.h>
#include <unistd.h>

namespace vcl {

std::string FolderOf(std::string_view Path) {
  const size_t Slash = Path.rfind('/');
  if (Slash == std::string_view::npos) return "";
  return std::string(Path.substr(0, Slash == 0 ? 1 : Slash));
}

std::string WholePath(const std::string& Folder, std::string_view Path) {
  if (!Path.empty() && Path[0] == '/') return std::string(Path);
  std::string Whole = Folder;
  for (std::size_t Start = 0; Start <= Path.size();) {
    std::size_t End = Path.find('/', Start);
    if (End == std::string_view::npos) End = Path.size();
    const std::string_view Step = Path.substr(Start, End - Start);
    Start = End + 1;
    if (Step.empty() || Step == ".") continue;
    if (Whole.back() != '/') Whole += '/';
    Whole += Step;
  }
  return Whole;
}

std::optional<std::string> ReadLink(const char* Link) {
  std::string Target(256, '\0');
  for (;;) {
    const ssize_t Length = readlink(Link, Target.data(), Target.size());
    if (Length < 0) return std::nullopt;
    // A target that fills the buffer may have been cut short: read it again with more room.
    if (static_cast<size_t>(Length) < Target.size()) {
      Target.resize(static_cast<size_t>(Length));
      return Target;
    }
    Target.resize(Target.size() * 2);
  }
}

std::optional<std::string> FindOnAbsolutePath(std::string_view Name, std::string_view SearchPath) {
  for (size_t Start = 0; Start <= SearchPath.size();) {
    size_t End = SearchPath.find(':', Start);
    if (End == std::string_view::npos) End = SearchPath.size();
    const std::string_view Folder = SearchPath.substr(Start, End - Start);
    Start = End + 1;
    if (Folder.empty() || Folder[0] != '/') continue;
    std::string Candidate = std::string(Folder) + "/" + std::string(Name);
    struct stat Info {};
    if (stat(Candidate.c_str(), &Info) == 0 && S_ISREG(Info.st_mode) &&
        access(Candidate.c_str(), X_OK) == 0)
      return Candidate;
  }
  return std::nullopt;
}

}  // namespace vcl
