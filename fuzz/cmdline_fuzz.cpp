// Any text as a button's command line, on either kind of path: what starts is the file browser
// or a program named from the root of a folder, never one left to be found in the current one,
// and it runs in the launcher's folder.
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "vcl/Launch.h"

namespace {

bool NamedFromARoot(const std::string& Path) {
  if (!Path.empty() && (Path[0] == '/' || Path[0] == '\\')) return true;
  return Path.size() >= 2 && Path[1] == ':';
}

void Check(std::string_view Line, const std::string& Folder, char Delimiter) {
  const auto Request = vcl::ResolveCommandLine(Line, Folder, Delimiter);
  if (!Request) return;
  FUZZ_EXPECT(Request->Folder == Folder);
  if (Request->FileBrowser) {
    FUZZ_EXPECT(Request->Program == "explorer.exe");
    return;
  }
  FUZZ_EXPECT(NamedFromARoot(Request->Program));
  if (Delimiter == '/') {
    FUZZ_EXPECT(Request->Program.find('\\') == std::string::npos);
    for (const std::string& Argument : Request->Arguments)
      FUZZ_EXPECT(Argument.find('\\') == std::string::npos);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string_view Line(reinterpret_cast<const char*>(Data), Size);
  const vcl::TCommandLine Command = vcl::SplitCommandLine(Line);
  FUZZ_EXPECT(Command.Program.size() <= Line.size());
  FUZZ_EXPECT(Command.Parameters.size() <= Line.size());
  Check(Line, "/media/disc", '/');
  Check(Line, "/", '/');
  Check(Line, "D:", '\\');
  return 0;
}
