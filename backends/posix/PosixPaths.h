// Paths for starting programs, apart from the display: where the launcher is, and which file
// browser to run.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vcl {

// The folder that holds the file at the absolute Path, without a trailing slash, or "/" for a
// file at the root.
std::string FolderOf(std::string_view Path);

// Path taken against the absolute Folder, without its "." and empty steps: "./" is Folder
// itself. An absolute Path stays as it is.
std::string WholePath(const std::string& Folder, std::string_view Path);

// The target of the symbolic link Link, however long; nothing when it cannot be read, with errno
// saying why.
std::optional<std::string> ReadLink(const char* Link);

// The executable file Name in the first absolute folder of SearchPath (colon-separated) that has
// one, or nothing. Relative entries ("" and "." among them) are passed over: they would be taken
// against the working folder of the program started, which is the disc's.
std::optional<std::string> FindOnAbsolutePath(std::string_view Name, std::string_view SearchPath);

}  // namespace vcl
