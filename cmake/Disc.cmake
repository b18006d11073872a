# The disc: disc-check (a payload against the layout), the sample payload (a stub installer at
# every program path of the layout, for the disc made when the author brings no installers), the
# Linux launcher in the form a disc needs, and the disc's end-to-end tests. `make disc` puts the
# image together with disc/make-disc.sh from the parts both builds make.
set(VELTRIX_DISC_DIR ${PROJECT_SOURCE_DIR}/disc)
set(VELTRIX_SAMPLE_PAYLOAD ${CMAKE_BINARY_DIR}/disc/sample-payload)

if(NOT CMAKE_CROSSCOMPILING)
  # The rules of names on the disc, apart so that the unit tests reach them.
  add_library(veltrix_disc_names STATIC ${PROJECT_SOURCE_DIR}/tools/DiscNames.cpp)
  veltrix_layer(veltrix_disc_names tools)
  add_executable(disc-check ${PROJECT_SOURCE_DIR}/tools/disc_check.cpp)
  target_link_libraries(disc-check PRIVATE veltrix_launcher veltrix_headless veltrix_disc_names)
  # The launchers' own icon goes beside the disc tool: the disc's icon where a layout names none.
  add_custom_command(TARGET disc-check POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PROJECT_SOURCE_DIR}/resources/veltrix.ico
            $<TARGET_FILE_DIR:disc-check>/veltrix.ico)
  set(disc_check $<TARGET_FILE:disc-check>)
  set(sample_depends disc-check)
else()
  # disc-check runs on the build machine: the host build of the layout's checker makes it too.
  set(disc_check ${CMAKE_BINARY_DIR}/host-tools/disc-check)
  set(sample_depends layout-check ${disc_check})
endif()
if(WIN32)
  add_executable(disc-sample-installer WIN32 ${VELTRIX_DISC_DIR}/sample/installer.cpp)
  set(sample_stub $<TARGET_FILE:disc-sample-installer>)
  list(APPEND sample_depends disc-sample-installer)
else()
  set(sample_stub ${VELTRIX_DISC_DIR}/sample/installer.sh)
endif()

# The disc's launcher must run on other distributions than the build's, as old as glibc 2.17:
# the C++ runtime goes inside it (its unused parts, which call newer functions, left out), and
# the calls that glibc 2.18 or later brought are bound to their oldest versions
# (disc/launcher-glibc-floor.cpp). What stays to the system: the X libraries, the C library and
# libgcc_s, whose unwinder (unlike the static one) asks nothing new of the C library. On
# systems before glibc 2.34 some of these calls are in libdl and libpthread, which the launcher
# therefore names. The sanitizers bring runtimes of their own, so that build keeps the shared one.
# cmake/disc-layout.ld lays the file out in the order a start reads it, and the launcher asks for
# that run at once (backends/posix/StartReadahead.cpp); bench/start-code.sh lists the code it runs.
if(TARGET veltrix AND NOT VELTRIX_SANITIZE)
  target_sources(veltrix PRIVATE ${PROJECT_SOURCE_DIR}/disc/launcher-glibc-floor.cpp)
  set(newer_calls __libc_start_main stat dlopen dlsym dlerror pthread_once pthread_create
      pthread_detach __libc_single_threaded)
  list(TRANSFORM newer_calls PREPEND "LINKER:--wrap=")
  # --as-needed: a library the program calls nothing of (libm, which g++ names) is not loaded.
  target_link_options(veltrix PRIVATE -static-libstdc++ LINKER:--gc-sections LINKER:--as-needed
    ${newer_calls}
    LINKER:-L,${PROJECT_SOURCE_DIR}/cmake LINKER:-T,${PROJECT_SOURCE_DIR}/cmake/disc-layout.ld
    LINKER:--push-state,--no-as-needed -l:libdl.so.2 -l:libpthread.so.0 LINKER:--pop-state)
  set_property(TARGET veltrix APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/disc-layout.ld
               ${PROJECT_SOURCE_DIR}/cmake/disc-start-code.ld)
endif()

add_custom_command(OUTPUT ${VELTRIX_SAMPLE_PAYLOAD}.stamp
  COMMAND ${VELTRIX_DISC_DIR}/lay-out-sample.sh ${disc_check} ${VELTRIX_RESOURCE_DIR}/Main.dfm
          ${sample_stub} ${VELTRIX_SAMPLE_PAYLOAD}
  COMMAND ${CMAKE_COMMAND} -E touch ${VELTRIX_SAMPLE_PAYLOAD}.stamp
  DEPENDS ${sample_depends} ${sample_stub} ${VELTRIX_DISC_DIR}/lay-out-sample.sh
          ${VELTRIX_RESOURCE_DIR}/Main.dfm
  COMMENT "Laying out the sample payload in ${VELTRIX_SAMPLE_PAYLOAD}"
  VERBATIM)
add_custom_target(disc-sample-payload ALL DEPENDS ${VELTRIX_SAMPLE_PAYLOAD}.stamp)

# The tests build images from this build's launcher and sample payload, with a stand-in for the
# other system's launcher, which this build does not make.
find_package(Python3 COMPONENTS Interpreter)
find_program(XORRISO xorriso)
find_program(XVFB Xvfb)
find_program(XDOTOOL xdotool)
find_program(OPENBOX openbox)
find_program(WINE wine)
if((BUILD_TESTING OR CMAKE_CROSSCOMPILING) AND Python3_FOUND AND XORRISO)
  set(disc_test ${PROJECT_SOURCE_DIR}/tests/disc/disc_test.py)
  # The end-to-end harness runs each case; its screen grabs go beside the e2e tests' own.
  set(disc_grabs ${CMAKE_BINARY_DIR}/tests/e2e/screenshots/disc)
  set(disc_environment
    MAKE_DISC=${VELTRIX_DISC_DIR}/make-disc.sh
    DISC_CHECK=${disc_check}
    VELTRIX_LAYOUT_CHECK=${VELTRIX_LAYOUT_CHECK}
    LAYOUT=${VELTRIX_RESOURCE_DIR}/Main.dfm
    SAMPLE_PAYLOAD=${VELTRIX_SAMPLE_PAYLOAD})
  if(NOT CMAKE_CROSSCOMPILING AND TARGET veltrix)
    list(APPEND disc_environment VELTRIX=$<TARGET_FILE:veltrix>)
    if(VELTRIX_SANITIZE)
      # Fontconfig keeps caches for the life of the process, which LeakSanitizer would report
      # when the launcher exits; everything else is still checked.
      list(APPEND disc_environment
           LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/e2e/lsan.supp)
    endif()
    add_test(NAME disc.payload_faults COMMAND ${Python3_EXECUTABLE} -B ${disc_test} payload_faults)
    set_tests_properties(disc.payload_faults PROPERTIES
      LABELS disc TIMEOUT 120 ENVIRONMENT "${disc_environment}")
    foreach(check payload_names payload_sizes)
      add_test(NAME disc.${check} COMMAND ${Python3_EXECUTABLE} -B ${disc_test} ${check})
      set_tests_properties(disc.${check} PROPERTIES
        LABELS disc TIMEOUT 120 ENVIRONMENT "${disc_environment}")
    endforeach()
    add_test(NAME disc.autorun COMMAND ${Python3_EXECUTABLE} -B ${disc_test} autorun)
    set_tests_properties(disc.autorun PROPERTIES
      LABELS disc TIMEOUT 60 ENVIRONMENT "${disc_environment}")
    # The file managers' readings of the disc's icon, in the system's python with GLib and
    # GdkPixbuf.
    execute_process(COMMAND /usr/bin/python3 -c
                    "import gi; gi.require_version('GdkPixbuf', '2.0'); from gi.repository import GdkPixbuf"
                    RESULT_VARIABLE no_gdk_pixbuf OUTPUT_QUIET ERROR_QUIET)
    if(no_gdk_pixbuf)
      message(STATUS "disc.volume_icon left out: it needs python3-gi and gir1.2-gdkpixbuf-2.0")
    else()
      add_test(NAME disc.volume_icon COMMAND ${Python3_EXECUTABLE} ${disc_test} volume_icon)
      set_tests_properties(disc.volume_icon PROPERTIES
        LABELS disc TIMEOUT 60 ENVIRONMENT "${disc_environment}")
    endif()
    if(NOT VELTRIX_SANITIZE)
      add_test(NAME disc.linux_launcher COMMAND ${Python3_EXECUTABLE} -B ${disc_test} linux_launcher)
      set_tests_properties(disc.linux_launcher PROPERTIES
        LABELS disc TIMEOUT 60 ENVIRONMENT "${disc_environment}")
    endif()
    if(XVFB AND XDOTOOL AND OPENBOX)
      add_test(NAME disc.x11 COMMAND ${Python3_EXECUTABLE} -B ${disc_test} x11
        --artifacts ${disc_grabs}/x11)
      set_tests_properties(disc.x11 PROPERTIES
        LABELS "disc;e2e" TIMEOUT 180 ENVIRONMENT "${disc_environment}")
      # The disc's files copied onto a stick, as a FAT mount with showexec leaves them.
      add_test(NAME disc.stick COMMAND ${Python3_EXECUTABLE} ${disc_test} stick
        --artifacts ${disc_grabs}/stick)
      set_tests_properties(disc.stick PROPERTIES
        LABELS "disc;e2e" TIMEOUT 180 ENVIRONMENT "${disc_environment}")
      # An author's layout: its disc made by the tools alone, its window on Linux.
      add_test(NAME disc.author_x11 COMMAND ${Python3_EXECUTABLE} -B ${disc_test} author_x11
        --artifacts ${disc_grabs}/author_x11)
      set_tests_properties(disc.author_x11 PROPERTIES LABELS "disc;e2e" TIMEOUT 180
        ENVIRONMENT "${disc_environment};VELTRIX_PREVIEW=$<TARGET_FILE:veltrix-preview>")
      # Links in the payload, then the launcher from the image starting what they point to.
      add_test(NAME disc.payload_links COMMAND ${Python3_EXECUTABLE} -B ${disc_test} payload_links)
      set_tests_properties(disc.payload_links PROPERTIES
        LABELS "disc;e2e" TIMEOUT 180 ENVIRONMENT "${disc_environment}")
      if(NOT VELTRIX_SANITIZE)
        # The older Debian is made on the first run (debootstrap: 30 to 70 s, some 40 MB from the
        # package mirror, 190 MB in this build) and kept for the next.
        add_test(NAME disc.old_root COMMAND ${Python3_EXECUTABLE} -B ${disc_test} old_root
          --artifacts ${disc_grabs}/old_root)
        set_tests_properties(disc.old_root PROPERTIES
          LABELS "disc;e2e" TIMEOUT 900 SKIP_RETURN_CODE 77
          ENVIRONMENT "${disc_environment};OLD_ROOT=${CMAKE_BINARY_DIR}/debian-bullseye")
      endif()
    endif()
  elseif(TARGET veltrix)
    # The launcher for another processor: the libraries and C library it needs, and under
    # qemu-user a run beside the build machine's (made in host-tools) on one X server.
    list(APPEND disc_environment VELTRIX=$<TARGET_FILE:veltrix>
         OBJDUMP=${CMAKE_SYSTEM_PROCESSOR}-linux-gnu-objdump)
    add_test(NAME disc.linux_launcher COMMAND ${Python3_EXECUTABLE} -B ${disc_test} linux_launcher)
    set_tests_properties(disc.linux_launcher PROPERTIES
      LABELS disc TIMEOUT 60 ENVIRONMENT "${disc_environment}")
    find_program(QEMU_USER qemu-${CMAKE_SYSTEM_PROCESSOR}-static)
    if(QEMU_USER AND XVFB AND XDOTOOL AND OPENBOX)
      list(APPEND disc_environment VELTRIX_HOST=${CMAKE_BINARY_DIR}/host-tools/veltrix
           QEMU_USER=${QEMU_USER})
      add_test(NAME disc.qemu COMMAND ${Python3_EXECUTABLE} -B ${disc_test} qemu
        --artifacts ${disc_grabs}/qemu)
      set_tests_properties(disc.qemu PROPERTIES
        LABELS "disc;e2e" TIMEOUT 180 ENVIRONMENT "${disc_environment}")
    endif()
  elseif(TARGET Veltrix AND XVFB AND XDOTOOL AND OPENBOX AND WINE)
    add_executable(disc-drive-type ${PROJECT_SOURCE_DIR}/tests/disc/drive_type.cpp)
    list(APPEND disc_environment VELTRIX_EXE=$<TARGET_FILE:Veltrix>
         DRIVE_TYPE_EXE=$<TARGET_FILE:disc-drive-type>)
    add_test(NAME disc.wine COMMAND ${Python3_EXECUTABLE} -B ${disc_test} wine
      --artifacts ${disc_grabs}/wine)
    set_tests_properties(disc.wine PROPERTIES
      LABELS "disc;e2e" TIMEOUT 300 ENVIRONMENT "${disc_environment}")
    add_test(NAME disc.author_wine COMMAND ${Python3_EXECUTABLE} -B ${disc_test} author_wine
      --artifacts ${disc_grabs}/author_wine)
    set_tests_properties(disc.author_wine PROPERTIES LABELS "disc;e2e" TIMEOUT 300
      ENVIRONMENT "${disc_environment};VELTRIX_PREVIEW=${CMAKE_BINARY_DIR}/host-tools/veltrix-preview")
  endif()
  # Veltrix.exe signed with a certificate the test makes; the signed program is left for the
  # Wine cases that run it (tests/e2e/CMakeLists.txt, on the same condition).
  find_program(OSSLSIGNCODE osslsigncode)
  find_program(OPENSSL openssl)
  if(TARGET Veltrix AND OSSLSIGNCODE AND OPENSSL)
    add_test(NAME disc.signing COMMAND ${Python3_EXECUTABLE} ${disc_test} signing)
    set_tests_properties(disc.signing PROPERTIES
      LABELS disc TIMEOUT 120 FIXTURES_SETUP signed_launcher ENVIRONMENT
      "${disc_environment};VELTRIX_EXE=$<TARGET_FILE:Veltrix>;SIGNED_EXE=${VELTRIX_SIGNED_EXE}")
  elseif(TARGET Veltrix)
    message(STATUS "disc.signing left out: it needs osslsigncode and openssl")
  endif()
endif()
