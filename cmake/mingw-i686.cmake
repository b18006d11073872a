# Cross-compiles for 32-bit Windows with mingw-w64 (i686-w64-mingw32).
# The program is linked statically: no libgcc, libstdc++ or libwinpthread DLL goes with it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(VELTRIX_MINGW i686-w64-mingw32)
# The posix thread model gives the whole C++ standard library (std::thread, std::mutex); its
# thread library is linked statically like the rest.
find_program(CMAKE_C_COMPILER NAMES ${VELTRIX_MINGW}-gcc-posix ${VELTRIX_MINGW}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${VELTRIX_MINGW}-g++-posix ${VELTRIX_MINGW}-g++ REQUIRED)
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
