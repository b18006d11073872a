// Prints the type Windows gives the drive named by its argument (5 is a CD-ROM drive).
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: drive-type D:\\\n");
    return 2;
  }
  std::printf("%u\n", GetDriveTypeA(argv[1]));
  return 0;
}
