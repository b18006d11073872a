# Cross-compiles the Linux launcher for 64-bit ARM (aarch64) with Debian's cross compiler, against
# the arm64 X libraries that multiarch installs beside the build machine's
# (dpkg --add-architecture arm64, then libx11-dev:arm64 and the others: scripts/install-deps.sh
# arm64).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(VELTRIX_TRIPLET aarch64-linux-gnu)
find_program(CMAKE_C_COMPILER NAMES ${VELTRIX_TRIPLET}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${VELTRIX_TRIPLET}-g++ REQUIRED)

# Libraries from /usr/lib/aarch64-linux-gnu only; the headers in /usr/include serve every
# architecture; pkg-config reads the arm64 libraries' files.
set(CMAKE_LIBRARY_ARCHITECTURE ${VELTRIX_TRIPLET})
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${VELTRIX_TRIPLET}/pkgconfig:/usr/share/pkgconfig)
