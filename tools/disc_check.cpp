// disc-check [--iso-level3] LAYOUT PAYLOAD: reads the launcher window's layout as the launcher
// would and checks a payload folder before it goes on a disc. Every button's program (or document)
// must be in the payload at the path its command line names, found without regard to case as
// Windows finds files on a disc, and every name must fit Joliet, the tree Windows reads, and be one
// Windows can open. A symbolic link counts as what it points to, which must be in the payload: the
// disc holds that, in both trees. A file of 4 GiB or more needs --iso-level3. Prints one line per
// button (name, hint, program as found in the payload, or "-"), or each fault, and then fails.
//
// disc-check --label LAYOUT: prints the disc's volume label, the window's caption.
// disc-check --programs LAYOUT: prints the disc paths of the buttons' programs, one a line.
// disc-check --icon LAYOUT: prints the path of the window's icon file, which the disc carries too
// (an empty line where the layout names none: the launchers' own icon is the disc's then).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "DiscNames.h"
#include "LayoutFiles.h"
#include "backends/headless/HeadlessBackend.h"
#include "launcher/Main.h"
#include "vcl/Application.h"
#include "vcl/Launch.h"
#include "vcl/LayoutPack.h"

namespace fs = std::filesystem;

namespace {

// Joliet's limits (UCS-2 characters), and the directory depth ISO 9660 allows.
constexpr size_t kJolietNameMax = 64;
constexpr size_t kJolietPathMax = 240;
constexpr int kIsoDepthMax = 8;
constexpr size_t kVolumeLabelMax = 32;

// Names the disc itself puts at its root. The payload must not bring its own: xorriso would put
// one over the other, and a desktop takes ".autorun" or "autorun" before "autorun.sh".
const char* const kDiscOwnNames[] = {"Veltrix.exe",   "autorun.inf",       "veltrix",
                                     "veltrix-arm64", "autorun.sh",        ".autorun",
                                     "autorun",       "Veltrix.ico",       ".xdg-volume-info",
                                     ".directory",    vcl::kLayoutPackName};

// Files of this size and more do not fit one ISO 9660 extent: they need level 3, which spreads
// them over several, and which not every reader takes.
constexpr std::uintmax_t kLevel3FileSize = std::uintmax_t{1} << 32;

// Whether Path (made canonical) is Folder or lies under it.
bool IsUnder(const fs::path& Path, const fs::path& Folder) {
  return std::mismatch(Folder.begin(), Folder.end(), Path.begin(), Path.end()).first ==
         Folder.end();
}

class TPayloadCheck {
 public:
  TPayloadCheck(fs::path Payload, bool AllowLevel3)
      : FPayload(std::move(Payload)), FRoot(fs::canonical(FPayload)), FAllowLevel3(AllowLevel3) {}

  bool Failed() const { return FFailed; }

  void Fault(const std::string& Message) {
    std::fprintf(stderr, "disc-check: %s\n", Message.c_str());
    FFailed = true;
  }

  // Finds the disc path Path (components separated by '/') in the payload without regard to
  // case, as Windows does; returns the path as the payload spells it, or nothing after reporting
  // why.
  std::optional<std::string> FindProgram(const std::string& Who, const std::string& Path) {
    fs::path Found = FPayload;
    std::string Asked, Spelled;  // the path without "." steps, as asked and as found
    for (size_t Start = 0; Start <= Path.size();) {
      size_t End = Path.find('/', Start);
      if (End == std::string::npos) End = Path.size();
      const std::string Part = Path.substr(Start, End - Start);
      Start = End + 1;
      if (Part.empty() || Part == ".") continue;
      if (Part == "..") {
        Fault(Who + ": leaves the disc");
        return std::nullopt;
      }
      std::vector<std::string> Matches;
      std::error_code Error;
      for (const fs::directory_entry& Entry : fs::directory_iterator(Found, Error))
        if (disc::CaseKey(Entry.path().filename().string()) == disc::CaseKey(Part))
          Matches.push_back(Entry.path().filename().string());
      if (Matches.size() != 1) {
        Fault(Who + (Matches.empty()
                         ? ": not in the payload: no '" + Part + "' in " + Found.string()
                         : ": more than one '" + Part + "' in " + Found.string()));
        return std::nullopt;
      }
      Found /= Matches[0];
      Asked += (Asked.empty() ? "" : "/") + Part;
      Spelled += (Spelled.empty() ? "" : "/") + Matches[0];
    }
    // A link counts as what it points to; CheckNames says what is wrong with one that leads
    // nowhere or out of the payload.
    if (!fs::is_regular_file(fs::status(Found))) {
      Fault(Who + ": " + Found.string() + " is not a file (a folder cannot start)");
      return std::nullopt;
    }
    if (Spelled != Asked)
      std::fprintf(stderr,
                   "disc-check: warning: %s: found as '%s'; the Linux launcher, which matches "
                   "case, will not find it\n",
                   Who.c_str(), Spelled.c_str());
    return Spelled;
  }

  // Every name in the payload against Joliet and Windows, names that only case tells apart, the
  // disc's own names at its root, links, and the sizes of files.
  void CheckNames() { CheckFolder(FPayload, "", 1); }

 private:
  void CheckFolder(const fs::path& Folder, const std::string& DiscPath, int Depth) {
    std::vector<fs::path> Entries;
    std::error_code Error;
    for (const fs::directory_entry& Entry : fs::directory_iterator(Folder, Error))
      Entries.push_back(Entry.path());
    if (Error) Fault("cannot read " + Folder.string() + ": " + Error.message());
    std::sort(Entries.begin(), Entries.end());

    std::vector<std::u16string> Seen;
    for (const fs::path& Entry : Entries) {
      const std::string Name = Entry.filename().string();
      const std::string Path = DiscPath.empty() ? Name : DiscPath + "/" + Name;
      const std::u16string Key = disc::CaseKey(Name);
      if (std::find(Seen.begin(), Seen.end(), Key) != Seen.end())
        Fault(Path + ": another name in its folder differs only in case; Windows sees one");
      Seen.push_back(Key);
      if (DiscPath.empty())
        for (const char* Own : kDiscOwnNames)
          if (Key == disc::CaseKey(Own))
            Fault(Path + ": the disc puts its own '" + Own + "' there");
      CheckName(Name, Path);

      const std::optional<fs::file_status> Status = Follow(Entry, Path);
      if (!Status) continue;
      if (fs::is_directory(*Status)) {
        if (Depth == kIsoDepthMax)
          Fault(Path + ": folders nest deeper than the " + std::to_string(kIsoDepthMax) +
                " levels ISO 9660 allows");
        else
          CheckFolder(Entry, Path, Depth + 1);
      } else if (!fs::is_regular_file(*Status)) {
        Fault(Path +
              ": neither a file nor a folder (a device, a pipe or a socket); Joliet cannot "
              "hold it");
      } else {
        const std::uintmax_t Size = fs::file_size(Entry, Error);
        if (!Error && Size >= kLevel3FileSize && !FAllowLevel3)
          Fault(Path + ": " + std::to_string(Size) +
                " bytes; a file of 4 GiB or more needs ISO 9660 level 3, which not every reader "
                "takes (make disc ISO_LEVEL3=1, or make-disc.sh --iso-level3, asks for it)");
      }
    }
  }

  void CheckName(const std::string& Name, const std::string& Path) {
    const std::optional<std::u16string> Ucs2 = disc::Ucs2(Name);
    if (!Ucs2)
      Fault(Path + ": the name is not UTF-8 text of the characters Joliet can hold");
    else if (Ucs2->size() > kJolietNameMax)
      Fault(Path + ": the name has " + std::to_string(Ucs2->size()) +
            " characters; Joliet allows " + std::to_string(kJolietNameMax));
    if (const std::optional<std::string> Why = disc::WindowsNameFault(Name))
      Fault(Path + ": " + *Why);
    const std::optional<std::u16string> PathUcs2 = disc::Ucs2(Path);
    if (PathUcs2 && PathUcs2->size() > kJolietPathMax)
      Fault(Path + ": the path has " + std::to_string(PathUcs2->size()) +
            " characters; Joliet allows " + std::to_string(kJolietPathMax));
  }

  // What Entry puts on the disc: itself, or for a symbolic link what it points to, which must be
  // in the payload. Nothing after reporting why a link cannot be followed.
  std::optional<fs::file_status> Follow(const fs::path& Entry, const std::string& Path) {
    std::error_code Error;
    const fs::file_status Own = fs::symlink_status(Entry, Error);
    if (!fs::is_symlink(Own)) return Own;
    const std::string Link = Path + ": a link to '" + fs::read_symlink(Entry, Error).string() + "'";
    const fs::path Target = fs::canonical(Entry, Error);
    if (Error) {
      Fault(Link + " that leads nowhere (" + Error.message() + ")");
      return std::nullopt;
    }
    if (!IsUnder(Target, FRoot)) {
      Fault(Link + ", outside the payload: the disc would not hold what it points to");
      return std::nullopt;
    }
    const fs::file_status Status = fs::status(Target, Error);
    if (fs::is_directory(Status) && IsUnder(fs::canonical(Entry.parent_path(), Error), Target)) {
      Fault(Link + ", a folder that holds the link: the disc would hold it without end");
      return std::nullopt;
    }
    return Status;
  }

  fs::path FPayload;
  fs::path FRoot;  // the payload's canonical path, which links must stay under
  bool FAllowLevel3;
  bool FFailed = false;
};

// The buttons of the launcher window, in the order they were made.
std::vector<TBmpBtn*> Buttons() { return Form1->Buttons(); }

// Where a document button's file is on the disc, relative to the launcher's folder; nothing for
// one that is not on the disc.
std::optional<std::string> DocumentPath(const std::string& File) {
  const std::string Root = "/disc";
  const std::optional<vcl::TStartRequest> Request = vcl::ResolveDocument(File, Root, '/');
  if (!Request || Request->Program.rfind(Root + "/", 0) != 0) return std::nullopt;
  return Request->Program.substr(Root.size() + 1);
}

// What the launcher on Linux starts for a command line, relative to its folder: a disc path with
// '/', empty for the file browser, or nothing for a program that is not on the disc.
std::optional<std::string> DiscPath(const std::string& CommandLine) {
  // The core's own rule, with a stand-in for the launcher's folder: what lands under it is on
  // the disc.
  const std::string Root = "/disc";
  const std::optional<vcl::TStartRequest> Request = vcl::ResolveCommandLine(CommandLine, Root, '/');
  if (!Request || Request->FileBrowser) return "";
  if (Request->Program.rfind(Root + "/", 0) != 0) return std::nullopt;
  return Request->Program.substr(Root.size() + 1);
}

// The layout's files, with the names of those it read, to tell its icon among them.
class TReadLayoutFiles : public TLayoutFiles {
 public:
  using TLayoutFiles::TLayoutFiles;
  vcl::TBytes Find(const std::string& Name) const override {
    const vcl::TBytes Bytes = TLayoutFiles::Find(Name);
    // An icon file starts with its reserved word 0 and its type 1.
    static const std::uint8_t kIconHeader[] = {0, 0, 1, 0};
    if (FIcon.empty() && Bytes.size() >= 4 &&
        std::equal(kIconHeader, kIconHeader + 4, Bytes.begin()))
      FIcon = Describe(Name);
    return Bytes;
  }
  const std::string& Icon() const { return FIcon; }

 private:
  mutable std::string FIcon;
};

int Usage() {
  std::fprintf(stderr,
               "usage: disc-check [--iso-level3] LAYOUT PAYLOAD\n"
               "       disc-check --label LAYOUT\n"
               "       disc-check --programs LAYOUT\n"
               "       disc-check --icon LAYOUT\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> Args(argv + 1, argv + argc);
  const bool AllowLevel3 = !Args.empty() && Args[0] == "--iso-level3";
  if (AllowLevel3) Args.erase(Args.begin());
  if (Args.size() != 2) return Usage();
  const std::string Mode = Args[0][0] == '-' ? Args[0] : "";
  if (!Mode.empty() &&
      (AllowLevel3 || (Mode != "--label" && Mode != "--programs" && Mode != "--icon")))
    return Usage();
  const fs::path Layout = Mode.empty() ? Args[0] : Args[1];
  const fs::path Payload = Mode.empty() ? Args[1] : "";

  vcl::THeadlessBackend Backend;
  const TReadLayoutFiles Resources(Layout, TForm1::kLayoutResource);
  vcl::TApplication App(Backend, Resources);
  try {
    App.CreateForm(Form1);
  } catch (const std::exception& E) {
    std::fprintf(stderr, "%s\n", E.what());
    return 1;
  }

  if (Mode == "--label") {
    const std::string& Label = Form1->Caption;
    if (Label.empty() || Label.size() > kVolumeLabelMax ||
        std::any_of(Label.begin(), Label.end(), [](unsigned char C) { return C < 0x20; })) {
      std::fprintf(stderr,
                   "disc-check: %s: the caption '%s' cannot be the volume label: it must have "
                   "1 to %zu characters, no control characters\n",
                   Layout.string().c_str(), Label.c_str(), kVolumeLabelMax);
      return 1;
    }
    std::printf("%s\n", Label.c_str());
    return 0;
  }

  // A layout without an icon has the launchers' own: an empty line says so.
  if (Mode == "--icon") {
    std::printf("%s\n", Resources.Icon().c_str());
    return 0;
  }

  if (Mode == "--programs") {
    for (TBmpBtn* Button : Buttons()) {
      if (Button->FuncId != ssExeFile) continue;
      const std::optional<std::string> Path = DiscPath(Button->File);
      if (Path && !Path->empty()) std::printf("%s\n", Path->c_str());
    }
    return 0;
  }

  if (!fs::is_directory(Payload)) {
    std::fprintf(stderr, "disc-check: the payload %s is not a folder\n", Payload.string().c_str());
    return 1;
  }
  TPayloadCheck Check(Payload, AllowLevel3);
  std::vector<std::string> Lines;
  for (TBmpBtn* Button : Buttons()) {
    const std::string Who = Button->Name() + " (" + Button->File + ")";
    std::string Found = "-";
    if (Button->FuncId == ssOpenFile && !Button->File.empty()) {
      // A document must be on the disc too; it is opened, not run, so it gets no run bit.
      const std::optional<std::string> Path = DocumentPath(Button->File);
      if (!Path)
        Check.Fault(Who + ": names a document that is not on the disc");
      else
        Check.FindProgram(Who, *Path);
    } else if (Button->FuncId == ssExeFile && !Button->File.empty()) {
      const std::optional<std::string> Path = DiscPath(Button->File);
      if (!Path)
        Check.Fault(Who + ": names a program that is not on the disc");
      else if (!Path->empty())
        Found = Check.FindProgram(Who, *Path).value_or("-");
    }
    Lines.push_back(Button->Name() + "\t" + Button->Hint + "\t" + Found);
  }
  Check.CheckNames();
  if (Check.Failed()) return 1;
  for (const std::string& Line : Lines) std::printf("%s\n", Line.c_str());
  return 0;
}
