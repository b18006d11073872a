// The one rule by which a command line becomes a program to start, the same on every platform.
//
// The line is split without probing the file system: a quoted first word is the program;
// otherwise the program runs up to and including the first space-delimited word that ends in
// ".exe" (any case), or is the first word where none does; the rest are its arguments. A relative
// program path is taken against the launcher's own folder, never the current directory, and the
// program runs in that folder, so a relative argument such as ".\" means the disc too. A bare
// "explorer.exe" is the system's file browser. Where paths use '/', backslashes become slashes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vcl {

// A program to start, resolved by the rule above.
struct TStartRequest {
  std::string Program;                 // full path with native separators, or "explorer.exe"
  std::string Parameters;              // the rest of the command line, as one string
  std::vector<std::string> Arguments;  // the same, split into words
  std::string Folder;                  // working folder: the launcher's own
  bool FileBrowser = false;            // a bare "explorer.exe": the system's file browser
  bool Document = false;  // Program is a document, opened with the system's own program for it
};

// A start that did not happen, as the user is to be told of it.
struct TStartFailure {
  std::string Program;  // as the user knows it: its path, or its file's name
  std::string Reason;
  // The folder the file browser was to open, by its whole path, where the program that opens
  // it started but could not; empty for a program that did not start.
  std::string Opening = {};
};

// The sentence that tells the user of Failure: "Cannot start PROGRAM: REASON.", or "Cannot open
// FOLDER: REASON." where the file browser could not open a folder, the launcher's own being
// "the disc's folder".
std::string DescribeFailure(const TStartFailure& Failure, const std::string& LauncherFolder);

struct TCommandLine {
  std::string Program;
  std::string Parameters;              // the rest of the line, outer spaces trimmed
  std::vector<std::string> Arguments;  // the rest in words; double quotes group a word
};

TCommandLine SplitCommandLine(std::string_view Line);

// The request to start Line, or nothing for a line with no program.
std::optional<TStartRequest> ResolveCommandLine(std::string_view Line,
                                                const std::string& LauncherFolder,
                                                char PathDelimiter);

// A short name for Folder that names the same folder's launchers alike, in the names a window
// system keeps (X selections, Windows kernel objects): 16 hex digits of its 64-bit FNV-1a hash.
std::string FolderKey(std::string_view Folder);

// The request to open the document File (a path, relative to the launcher's folder unless
// absolute, with no arguments), or nothing for an empty one.
std::optional<TStartRequest> ResolveDocument(std::string_view File,
                                             const std::string& LauncherFolder, char PathDelimiter);

}  // namespace vcl
