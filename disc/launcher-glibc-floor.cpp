// The disc's Linux launcher runs on C libraries as old as glibc 2.17. Built against a newer one,
// a few calls would bind to the versions that library introduced; the link renames each of them
// (-Wl,--wrap; cmake/Disc.cmake lists them) to the function here of the same name with
// __wrap_ before it, which calls the oldest version of that function, the one every glibc since
// 2.17 still exports for programs of its time.
//
// Each C library names its oldest versions after the release that first ran on the processor.
#include <pthread.h>
#include <sys/stat.h>

#if defined(__x86_64__)
#define VELTRIX_GLIBC_OLDEST "GLIBC_2.2.5"
// The struct stat version (_STAT_VER) that the headers before glibc 2.33 passed to __xstat.
#define VELTRIX_STAT_LAYOUT 1
#elif defined(__aarch64__)
#define VELTRIX_GLIBC_OLDEST "GLIBC_2.17"
#define VELTRIX_STAT_LAYOUT 0
#else
#error "the oldest glibc versions of this processor are not known"
#endif

// Binds the name Local declared here to Symbol at its oldest version.
#define VELTRIX_OLDEST(Local, Symbol) \
  __asm__(".symver " #Local ", " #Symbol "@" VELTRIX_GLIBC_OLDEST)

extern "C" {

using TMain = int (*)(int, char**, char**);
using TInit = void (*)(int, char**, char**);

int OldestStartMain(TMain, int, char**, TInit, void (*)(), void (*)(), void*);
VELTRIX_OLDEST(OldestStartMain, __libc_start_main);
int OldestXstat(int, const char*, struct stat*);
VELTRIX_OLDEST(OldestXstat, __xstat);
void* OldestDlopen(const char*, int);
VELTRIX_OLDEST(OldestDlopen, dlopen);
void* OldestDlsym(void*, const char*);
VELTRIX_OLDEST(OldestDlsym, dlsym);
char* OldestDlerror();
VELTRIX_OLDEST(OldestDlerror, dlerror);
int OldestPthreadOnce(int*, void (*)());
VELTRIX_OLDEST(OldestPthreadOnce, pthread_once);
int OldestPthreadCreate(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
VELTRIX_OLDEST(OldestPthreadCreate, pthread_create);
int OldestPthreadDetach(pthread_t);
VELTRIX_OLDEST(OldestPthreadDetach, pthread_detach);

// The program's constructors, and its _init, which the start-up code of glibc 2.34 on leaves to
// the C library; before 2.34 the start-up code ran them itself, through this argument.
extern TInit __init_array_start[] __attribute__((visibility("hidden")));
extern TInit __init_array_end[] __attribute__((visibility("hidden")));
void _init();

static void RunConstructors(int Argc, char** Argv, char** Environment) {
  _init();
  for (TInit* Constructor = __init_array_start; Constructor != __init_array_end; ++Constructor)
    (*Constructor)(Argc, Argv, Environment);
}

// Every glibc runs the constructors it is given here and then no others, so the program starts
// the same on a new C library as on an old one.
int __wrap___libc_start_main(TMain Main, int Argc, char** Argv, TInit Init, void (*Fini)(),
                             void (*LoaderFini)(), void* StackEnd) {
  return OldestStartMain(Main, Argc, Argv, Init ? Init : RunConstructors, Fini, LoaderFini,
                         StackEnd);
}

// Before 2.33, <sys/stat.h> turned stat into this call.
int __wrap_stat(const char* Path, struct stat* Info) {
  return OldestXstat(VELTRIX_STAT_LAYOUT, Path, Info);
}

// Before 2.34 these were in libdl and libpthread, which the program names for such systems.
void* __wrap_dlopen(const char* File, int Mode) { return OldestDlopen(File, Mode); }
void* __wrap_dlsym(void* Handle, const char* Name) { return OldestDlsym(Handle, Name); }
char* __wrap_dlerror() { return OldestDlerror(); }
int __wrap_pthread_once(int* Once, void (*Routine)()) { return OldestPthreadOnce(Once, Routine); }
int __wrap_pthread_create(pthread_t* Thread, const pthread_attr_t* Attributes,
                          void* (*Routine)(void*), void* Argument) {
  return OldestPthreadCreate(Thread, Attributes, Routine, Argument);
}
int __wrap_pthread_detach(pthread_t Thread) { return OldestPthreadDetach(Thread); }

// The C++ runtime skips its atomic operations while glibc 2.32 or newer says the process has one
// thread; older ones do not say, so they are always taken.
char __wrap___libc_single_threaded = 0;
}
