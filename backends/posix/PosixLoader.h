// How a program file is run where it may have lost its run bit: a FAT stick mounted with
// showexec keeps that bit only on .exe, .com and .bat files. A readable program can still be
// started through what the system would run it with: the dynamic loader an ELF program names,
// the interpreter a script's "#!" line names. A file system mounted noexec lets nothing run.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vcl {

struct TRunPlan {
  // The words that go before the program's path, the first of them the file to run: empty to
  // run the program itself.
  std::vector<std::string> Through;
  std::string Refusal;  // why it cannot be started at all; empty when it can
};

// The plan for the program file at the absolute Path. A file that may be run, or one that
// cannot be looked into, is run as it is, and the start says what went wrong.
TRunPlan PlanRun(const std::string& Path);

// The loader an ELF file names (its PT_INTERP), read from the open Descriptor; nothing for a
// file that is no ELF program or names none (a statically linked one).
std::optional<std::string> ElfInterpreter(int Descriptor);

}  // namespace vcl
