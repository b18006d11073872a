// disc-check LAYOUT PAYLOAD: reads the launcher window's layout as the launcher would and checks a
// payload folder before it goes on a disc. Every button's program must be in the payload at the
// path its command line names, found without regard to case as Windows finds files on a disc, and
// every name must fit Joliet, the tree Windows reads. Prints one line per button (name, hint,
// program as found in the payload, or "-"), or each fault, and then fails.
//
// disc-check --label LAYOUT: prints the disc's volume label, the window's caption.
// disc-check --programs LAYOUT: prints the disc paths of the buttons' programs, one a line.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "LayoutFiles.h"
#include "launcher/Main.h"
#include "vcl/Application.h"
#include "vcl/Launch.h"
#include "backends/headless/HeadlessBackend.h"

namespace fs = std::filesystem;

namespace {

// Joliet's limits (UCS-2 characters), and the directory depth ISO 9660 allows.
constexpr size_t kJolietNameMax = 64;
constexpr size_t kJolietPathMax = 240;
constexpr int kIsoDepthMax = 8;
constexpr size_t kVolumeLabelMax = 32;

// Names the disc itself puts at its root. The payload must not bring its own: xorriso would put
// one over the other, and a desktop takes ".autorun" or "autorun" before "autorun.sh".
const char* const kDiscOwnNames[] = {"Veltrix.exe", "autorun.inf", "veltrix", "veltrix-arm64",
                                     "autorun.sh",  ".autorun",    "autorun"};

std::string Lower(std::string S) {
  std::transform(S.begin(), S.end(), S.begin(), [](unsigned char C) { return std::tolower(C); });
  return S;
}

// The name in UTF-16 units, or nothing when it is not UTF-8 or holds a character beyond UCS-2.
std::optional<size_t> Ucs2Length(const std::string& Utf8) {
  size_t Units = 0;
  for (size_t I = 0; I < Utf8.size(); ++Units) {
    const unsigned char Lead = Utf8[I];
    const size_t Length = Lead < 0x80 ? 1 : (Lead >> 5) == 0x6 ? 2 : (Lead >> 4) == 0xE ? 3 : 0;
    if (Length == 0 || I + Length > Utf8.size()) return std::nullopt;
    for (size_t K = 1; K < Length; ++K)
      if ((static_cast<unsigned char>(Utf8[I + K]) >> 6) != 0x2) return std::nullopt;
    I += Length;
  }
  return Units;
}

class TPayloadCheck {
 public:
  explicit TPayloadCheck(fs::path Payload) : FPayload(std::move(Payload)) {}

  bool Failed() const { return FFailed; }

  void Fault(const std::string& Message) {
    std::fprintf(stderr, "disc-check: %s\n", Message.c_str());
    FFailed = true;
  }

  // Finds the disc path Path (components separated by '/') in the payload without regard to
  // case; returns the path as the payload spells it, or nothing after reporting why.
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
        if (Lower(Entry.path().filename().string()) == Lower(Part))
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
    if (!fs::is_regular_file(fs::symlink_status(Found))) {
      Fault(Who + ": " + Found.string() + " is not a file (a link or a folder cannot start)");
      return std::nullopt;
    }
    if (Spelled != Asked)
      std::fprintf(stderr,
                   "disc-check: warning: %s: found as '%s'; the Linux launcher, which matches "
                   "case, will not find it\n",
                   Who.c_str(), Spelled.c_str());
    return Spelled;
  }

  // Every name in the payload against Joliet, names that only case tells apart, and the disc's
  // own names at its root.
  void CheckNames() { CheckFolder(FPayload, "", 1); }

 private:
  void CheckFolder(const fs::path& Folder, const std::string& DiscPath, int Depth) {
    std::vector<fs::path> Entries;
    std::error_code Error;
    for (const fs::directory_entry& Entry : fs::directory_iterator(Folder, Error))
      Entries.push_back(Entry.path());
    if (Error) Fault("cannot read " + Folder.string() + ": " + Error.message());
    std::sort(Entries.begin(), Entries.end());

    std::vector<std::string> Seen;
    for (const fs::path& Entry : Entries) {
      const std::string Name = Entry.filename().string();
      const std::string Path = DiscPath.empty() ? Name : DiscPath + "/" + Name;
      const std::string Folded = Lower(Name);
      if (std::find(Seen.begin(), Seen.end(), Folded) != Seen.end())
        Fault(Path + ": another name in its folder differs only in case; Windows sees one");
      Seen.push_back(Folded);
      if (DiscPath.empty())
        for (const char* Own : kDiscOwnNames)
          if (Folded == Lower(Own)) Fault(Path + ": the disc puts its own '" + Own + "' there");

      const std::optional<size_t> Length = Ucs2Length(Name);
      if (!Length)
        Fault(Path + ": the name is not UTF-8 text of the characters Joliet can hold");
      else if (*Length > kJolietNameMax)
        Fault(Path + ": the name has " + std::to_string(*Length) + " characters; Joliet allows " +
              std::to_string(kJolietNameMax));
      if (Name.find_first_of("*:;?\\") != std::string::npos ||
          std::any_of(Name.begin(), Name.end(), [](unsigned char C) { return C < 0x20; }))
        Fault(Path + ": the name holds a character Joliet forbids (* : ; ? \\ or a control)");
      const std::optional<size_t> PathLength = Ucs2Length(Path);
      if (PathLength && *PathLength > kJolietPathMax)
        Fault(Path + ": the path has " + std::to_string(*PathLength) +
              " characters; Joliet allows " + std::to_string(kJolietPathMax));

      if (fs::is_directory(fs::symlink_status(Entry))) {
        if (Depth == kIsoDepthMax)
          Fault(Path + ": folders nest deeper than the " + std::to_string(kIsoDepthMax) +
                " levels ISO 9660 allows");
        else
          CheckFolder(Entry, Path, Depth + 1);
      }
    }
  }

  fs::path FPayload;
  bool FFailed = false;
};

// The buttons of the launcher window, in the order of its fields.
std::vector<TBmpBtn*> Buttons() {
  std::vector<TBmpBtn*> Result;
  for (const vcl::TFieldInfo& Field : Form1->PublishedFields())
    if (auto* Button = dynamic_cast<TBmpBtn*>(Form1->FindComponent(Field.Name)))
      Result.push_back(Button);
  return Result;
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

int Usage() {
  std::fprintf(stderr,
               "usage: disc-check LAYOUT PAYLOAD\n"
               "       disc-check --label LAYOUT\n"
               "       disc-check --programs LAYOUT\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return Usage();
  const std::string Mode = argv[1][0] == '-' ? argv[1] : "";
  if (!Mode.empty() && Mode != "--label" && Mode != "--programs") return Usage();
  const fs::path Layout = Mode.empty() ? argv[1] : argv[2];
  const fs::path Payload = Mode.empty() ? argv[2] : "";

  vcl::THeadlessBackend Backend;
  const TLayoutFiles Resources(Layout, TForm1::kLayoutResource);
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

  if (Mode == "--programs") {
    for (TBmpBtn* Button : Buttons()) {
      const std::optional<std::string> Path = DiscPath(Button->File);
      if (Path && !Path->empty()) std::printf("%s\n", Path->c_str());
    }
    return 0;
  }

  if (!fs::is_directory(Payload)) {
    std::fprintf(stderr, "disc-check: the payload %s is not a folder\n", Payload.string().c_str());
    return 1;
  }
  TPayloadCheck Check(Payload);
  std::vector<std::string> Lines;
  for (TBmpBtn* Button : Buttons()) {
    const std::string Who = Button->Name() + " (" + Button->File + ")";
    std::string Found = "-";
    if (!Button->File.empty()) {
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
