// layout-check LAYOUT: reads the launcher window's layout from the file LAYOUT, and the pictures
// it names relative to that file's folder, as the launcher would; it also checks that each
// picture has the size of its control and each control lies inside the window, and warns of a
// picture without its double-size twin. On the
// first fault it prints "file:line: message" and fails; the build runs it before embedding the
// layout.
//
// layout-check --list LAYOUT: after the check, prints the window and its buttons as JSON.
// layout-check --pack OUT LAYOUT: after the check, writes the layout and every picture it uses
// into the pack OUT, which the launchers read beside them on a disc (vcl/LayoutPack.h).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "LayoutCheck.h"
#include "LayoutFiles.h"
#include "LayoutPackWriter.h"
#include "backends/headless/HeadlessBackend.h"
#include "launcher/Main.h"
#include "vcl/Application.h"
#include "vcl/Launch.h"

namespace {

// The layout's files, and the names of those the reading found.
class TRecordingFiles : public TLayoutFiles {
 public:
  using TLayoutFiles::TLayoutFiles;
  vcl::TBytes Find(const std::string& Name) const override {
    return Record(Name, TLayoutFiles::Find(Name));
  }
  THead FindHead(const std::string& Name) const override {
    const vcl::TBytes Whole = Find(Name);
    return {Whole, Whole.size()};
  }
  std::set<std::string> Found;

 private:
  vcl::TBytes Record(const std::string& Name, vcl::TBytes Bytes) const {
    if (Bytes.data()) const_cast<TRecordingFiles*>(this)->Found.insert(Name);
    return Bytes;
  }
};

std::string Json(const std::string& Text) {
  std::string Out = "\"";
  for (const char C : Text) {
    if (C == '"' || C == '\\') {
      Out += '\\';
      Out += C;
    } else if (static_cast<unsigned char>(C) < 0x20) {
      char Code[8];
      std::snprintf(Code, sizeof Code, "\\u%04x", C);
      Out += Code;
    } else {
      Out += C;
    }
  }
  return Out + "\"";
}

// What the button's release starts or opens, by the core's own rule, as a path from the
// launcher's folder; null for none, the file browser, or a file off the disc.
std::string DiscFile(const TBmpBtn& B) {
  const std::string Root = "/disc";
  std::optional<vcl::TStartRequest> Request;
  if (B.FuncId == ssExeFile) Request = vcl::ResolveCommandLine(B.File, Root, '/');
  if (B.FuncId == ssOpenFile) Request = vcl::ResolveDocument(B.File, Root, '/');
  if (!Request || Request->FileBrowser || Request->Program.rfind(Root + "/", 0) != 0) return "null";
  return Json(Request->Program.substr(Root.size() + 1));
}

const char* FuncName(TBtnFuncId Id) {
  switch (Id) {
    case ssExeFile:
      return "ssExeFile";
    case ssExitAp:
      return "ssExitAp";
    case ssOpenFile:
      return "ssOpenFile";
    default:
      return "ssNotThing";
  }
}

// The window, its pictures and its buttons in creation (painting) order, each button with its
// place in the keyboard's order; files relative to the layout's folder.
void List(const TLayoutCheck& Check) {
  const std::vector<vcl::TControl*> Tabs = Form1->TabOrderList();
  std::printf("{\"caption\": %s, \"width\": %d, \"height\": %d,\n \"images\": [",
              Json(Form1->Caption).c_str(), Form1->ClientWidth(), Form1->ClientHeight());
  const char* Comma = "";
  for (int I = 0; I < Form1->ControlCount(); ++I)
    if (auto* Image = dynamic_cast<vcl::TImage*>(Form1->Controls(I))) {
      std::printf(
          "%s\n  {\"index\": %d, \"name\": %s, \"x\": %d, \"y\": %d, \"width\": %d, \"height\": "
          "%d, "
          "\"picture\": %s}",
          Comma, I, Json(Image->Name()).c_str(), Image->Left(), Image->Top(), Image->Width(),
          Image->Height(), Json(Check.Stored(Image->Name(), "Picture")).c_str());
      Comma = ",";
    }
  std::printf("],\n \"buttons\": [");
  Comma = "";
  for (int I = 0; I < Form1->ControlCount(); ++I) {
    auto* B = dynamic_cast<TBmpBtn*>(Form1->Controls(I));
    if (!B) continue;
    const auto Tab = std::find(Tabs.begin(), Tabs.end(), B) - Tabs.begin();
    std::printf(
        "%s\n  {\"index\": %d, \"name\": %s, \"x\": %d, \"y\": %d, \"width\": %d, \"height\": %d, "
        "\"hint\": %s, "
        "\"caption\": %s, \"file\": %s, \"funcid\": \"%s\", \"confirm\": %s, "
        "\"confirm_caption\": %s, \"tab\": %d, \"disc_file\": %s,\n   \"pictures\": {\"normal\": "
        "%s, \"moveon\": %s, "
        "\"press\": %s}}",
        Comma, I, Json(B->Name()).c_str(), B->Left(), B->Top(), B->Width(), B->Height(),
        Json(B->Hint).c_str(), Json(B->Caption).c_str(), Json(B->File).c_str(), FuncName(B->FuncId),
        Json(B->Confirm).c_str(), Json(B->ConfirmCaption).c_str(), static_cast<int>(Tab),
        DiscFile(*B).c_str(), Json(Check.Stored(B->Name(), "bmpNormal")).c_str(),
        Json(Check.Stored(B->Name(), "bmpMoveOn")).c_str(),
        Json(Check.Stored(B->Name(), "bmpPress")).c_str());
    Comma = ",";
  }
  std::printf("]}\n");
}

int Usage() {
  std::fprintf(stderr,
               "usage: layout-check LAYOUT\n"
               "       layout-check --list LAYOUT\n"
               "       layout-check --pack OUT LAYOUT\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const bool Listing = argc == 3 && !std::strcmp(argv[1], "--list");
  const bool Packing = argc == 4 && !std::strcmp(argv[1], "--pack");
  if (argc != 2 && !Listing && !Packing) return Usage();
  if (argc == 2 && argv[1][0] == '-') return Usage();
  const std::filesystem::path Layout = argv[argc - 1];
  vcl::THeadlessBackend Backend;
  const TRecordingFiles Resources(Layout, TForm1::kLayoutResource);
  vcl::TApplication App(Backend, Resources, /*CheckLayouts=*/true);
  TLayoutCheck Check;
  App.LayoutObserver = &Check;
  try {
    App.CreateForm(Form1);
  } catch (const std::exception& E) {
    std::fprintf(stderr, "%s\n", E.what());
    return 1;
  }
  for (const std::string& Warning : Check.Warnings) std::fprintf(stderr, "%s\n", Warning.c_str());
  if (Listing) List(Check);
  if (Packing) {
    const std::string Fault = WriteLayoutPack(argv[2], Resources, Resources.Found);
    if (!Fault.empty()) {
      std::fprintf(stderr, "layout-check: %s\n", Fault.c_str());
      return 1;
    }
  }
  return 0;
}
