// The X11 backend takes Xft and the ATK bridge from libraries loaded at run time, through tables
// of the kind every Unix backend uses.
#pragma once

#include "backends/posix/LibraryTable.h"
