# The disc: disc-check (a payload against the layout), the sample payload (a stub installer at
# every program path of the layout, for the disc made when the author brings no installers), the
# Linux launcher in the form a disc needs, and the disc's end-to-end tests. `make disc` puts the
# image together with disc/make-disc.sh from the parts both builds make.
set(VELTRIX_DISC_DIR ${PROJECT_SOURCE_DIR}/disc)
set(VELTRIX_SAMPLE_PAYLOAD ${CMAKE_BINARY_DIR}/disc/sample-payload)

if(NOT CMAKE_CROSSCOMPILING)
  add_executable(disc-check ${PROJECT_SOURCE_DIR}/tools/disc_check.cpp)
  target_link_libraries(disc-check PRIVATE veltrix_launcher veltrix_headless)
  set(disc_check $<TARGET_FILE:disc-check>)
  set(sample_stub ${VELTRIX_DISC_DIR}/sample/installer.sh)
  set(sample_depends disc-check)

  # The disc's launcher must run on other distributions than the build's: the C++ runtime goes
  # inside it, leaving only the X libraries and the C library to the system; of the runtime only
  # the sections the launcher reaches (--gc-sections), since every byte of it is read from the
  # disc. The sanitizers bring runtimes of their own, so that build keeps the shared one.
  if(TARGET veltrix AND NOT VELTRIX_SANITIZE)
    target_link_options(veltrix PRIVATE -static-libstdc++ -static-libgcc -Wl,--gc-sections)
  endif()
else()
  add_executable(disc-sample-installer WIN32 ${VELTRIX_DISC_DIR}/sample/installer.cpp)
  set(sample_stub $<TARGET_FILE:disc-sample-installer>)

  # disc-check runs on the build machine: the host build of the layout's checker makes it too.
  set(disc_check ${CMAKE_BINARY_DIR}/host-tools/disc-check)
  set(sample_depends layout-check ${disc_check} disc-sample-installer)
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
  set(disc_environment
    MAKE_DISC=${VELTRIX_DISC_DIR}/make-disc.sh
    DISC_CHECK=${disc_check}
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
    add_test(NAME disc.payload_faults COMMAND ${Python3_EXECUTABLE} ${disc_test} payload_faults)
    set_tests_properties(disc.payload_faults PROPERTIES
      LABELS disc TIMEOUT 120 ENVIRONMENT "${disc_environment}")
    if(NOT VELTRIX_SANITIZE)
      add_test(NAME disc.linux_launcher COMMAND ${Python3_EXECUTABLE} ${disc_test} linux_launcher)
      set_tests_properties(disc.linux_launcher PROPERTIES
        LABELS disc TIMEOUT 60 ENVIRONMENT "${disc_environment}")
    endif()
    if(XVFB AND XDOTOOL AND OPENBOX)
      add_test(NAME disc.x11 COMMAND ${Python3_EXECUTABLE} ${disc_test} x11)
      set_tests_properties(disc.x11 PROPERTIES
        LABELS "disc;e2e" TIMEOUT 180 ENVIRONMENT "${disc_environment}")
    endif()
  elseif(CMAKE_CROSSCOMPILING AND XVFB AND XDOTOOL AND OPENBOX AND WINE)
    add_executable(disc-drive-type ${PROJECT_SOURCE_DIR}/tests/disc/drive_type.cpp)
    list(APPEND disc_environment VELTRIX_EXE=$<TARGET_FILE:Veltrix>
         DRIVE_TYPE_EXE=$<TARGET_FILE:disc-drive-type>)
    add_test(NAME disc.wine COMMAND ${Python3_EXECUTABLE} ${disc_test} wine)
    set_tests_properties(disc.wine PROPERTIES
      LABELS "disc;e2e" TIMEOUT 300 ENVIRONMENT "${disc_environment}")
  endif()
endif()
