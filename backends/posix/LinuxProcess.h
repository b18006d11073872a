// What the launcher learns of its own process from Linux: its file (from the kernel's auxiliary
// vector and /proc/self/exe) and its open descriptors (from /proc/self/fd). The rest of
// backends/posix is POSIX; another Unix answers these two its own way, in a file of its own.
#pragma once

#include <optional>
#include <string>

namespace vcl {

// The launcher's own file, as an absolute path; nothing when it cannot be told, with Fault
// saying why.
std::optional<std::string> LauncherFile(std::string& Fault);

// Marks every open descriptor from First on close-on-exec, so that a program started next
// inherits none of them; on a fault, what went wrong.
std::optional<std::string> CloseOnExecFrom(int First);

}  // namespace vcl
