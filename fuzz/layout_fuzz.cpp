// Any text as the launcher window's layout, read as the build's check reads it, with the
// project's pictures and icon by their names. The only way out is the reader's own refusal
// (EReadError); a layout it takes must give a window that can open, and paint.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "FuzzSupport.h"
#include "launcher/Main.h"
#include "vcl/Streaming.h"

namespace {

namespace fs = std::filesystem;

// The resource files, read once, by their names relative to their folder; no other file is
// opened, whatever name the layout gives.
class TPictureFiles : public vcl::TResourceSource {
 public:
  TPictureFiles() {
    for (const char* Folder : {VELTRIX_RESOURCE_DIR, VELTRIX_FIXTURE_DIR})
      for (const auto& Entry : fs::recursive_directory_iterator(Folder)) {
        const fs::path Extension = Entry.path().extension();
        if (Extension != ".bmp" && Extension != ".ico") continue;
        std::ifstream In(Entry.path(), std::ios::binary);
        FFiles[fs::relative(Entry.path(), Folder).generic_string()] = {
            std::istreambuf_iterator<char>(In), {}};
      }
  }
  vcl::TBytes Find(const std::string& Name) const override {
    const auto It = FFiles.find(Name);
    return It == FFiles.end() ? vcl::TBytes() : vcl::TBytes(It->second);
  }

 private:
  std::map<std::string, std::vector<std::uint8_t>> FFiles;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  static const TPictureFiles Pictures;
  TForm1 Form(nullptr);
  try {
    vcl::TReader Reader({reinterpret_cast<const char*>(Data), Size}, "fuzz.dfm", Pictures,
                        /*CheckPictureSizes=*/true);
    Reader.ReadRootComponent(Form);
  } catch (const vcl::EReadError&) {
    return 0;
  }
  FUZZ_EXPECT(Form.ClientWidth() > 0 && Form.ClientHeight() > 0);
  Form.Repaint(Form.ClientRect());
  return 0;
}
