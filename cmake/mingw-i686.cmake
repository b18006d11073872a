# Cross-compiles for 32-bit Windows with mingw-w64 (i686-w64-mingw32).
# The program is linked statically: no libgcc, libstdc++ or libwinpthread DLL goes with it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(VELTRIX_MINGW i686-w64-mingw32)
# The launcher has one thread, so the win32 thread model serves and needs no pthread library.
# Should the program ever need std::thread or std::mutex, which that model lacks in GCC 12, name
# the -posix compilers here instead; -static links their libwinpthread in as well.
find_program(CMAKE_C_COMPILER NAMES ${VELTRIX_MINGW}-gcc-win32 ${VELTRIX_MINGW}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${VELTRIX_MINGW}-g++-win32 ${VELTRIX_MINGW}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${VELTRIX_MINGW}-windres REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${VELTRIX_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# Release builds carry no symbols.
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s")
set(CMAKE_EXE_LINKER_FLAGS_MINSIZEREL_INIT "-s")
