# veltrix_embed_resources(TARGET LAYOUT file FILES files... [COMPRESSED]
#                         [LATER_SECTION name LATER files...] [SCALED_SECTION name SCALED files...])
#
# Builds a static library that holds FILES (named by their path relative to the layout's folder)
# and defines vcl::EmbeddedResources(). Where the build has the layout checker (VELTRIX_LAYOUT_CHECK),
# the layout and its pictures are checked first, so a bad layout fails the build with its file and line.
# COMPRESSED holds the pictures packed (LZ4, by the lz4 program), for a program that is read from a
# slow disc.
# LATER_SECTION puts the files of LATER, which a start does not read, in that section, and
# SCALED_SECTION those of SCALED, which only a start at a scale above 1 reads, in that one (see
# cmake/embed.cmake).
function(veltrix_embed_resources TARGET)
  cmake_parse_arguments(ARG "COMPRESSED" "LAYOUT;LATER_SECTION;SCALED_SECTION" "FILES;LATER;SCALED" ${ARGN})
  get_filename_component(base ${ARG_LAYOUT} DIRECTORY)
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/${TARGET}.cpp)
  set(depends ${ARG_FILES} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/embed.cmake)

  if(VELTRIX_LAYOUT_CHECK)
    set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${TARGET}.checked)
    add_custom_command(OUTPUT ${stamp}
      COMMAND ${VELTRIX_LAYOUT_CHECK} ${ARG_LAYOUT}
      COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
      DEPENDS ${ARG_FILES} layout-check
      COMMENT "Checking the layout ${ARG_LAYOUT}"
      VERBATIM)
    list(APPEND depends ${stamp})
  endif()

  if(ARG_COMPRESSED)
    find_program(VELTRIX_LZ4 lz4)
    if(NOT VELTRIX_LZ4)
      message(FATAL_ERROR "The lz4 program packs the pictures: scripts/install-deps.sh installs it")
    endif()
  endif()
  add_custom_command(OUTPUT ${generated}
    COMMAND ${CMAKE_COMMAND} -DOUT=${generated} -DBASE=${base} "-DFILES=${ARG_FILES}"
            -DCOMPRESS=${ARG_COMPRESSED} -DLZ4=${VELTRIX_LZ4}
            -DPICTURE_DELTA=${VELTRIX_PICTURE_DELTA} -DLATER_SECTION=${ARG_LATER_SECTION}
            "-DLATER=${ARG_LATER}" -DSCALED_SECTION=${ARG_SCALED_SECTION} "-DSCALED=${ARG_SCALED}"
            -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/embed.cmake
    DEPENDS ${depends} ${VELTRIX_PICTURE_DELTA_TARGET}
    COMMENT "Embedding the layout and its pictures"
    VERBATIM)
  add_library(${TARGET} STATIC ${generated})
  target_link_libraries(${TARGET} PUBLIC veltrix_core)
  if(ARG_COMPRESSED)
    target_link_libraries(${TARGET} PUBLIC veltrix_packed_resources)
  endif()
endfunction()
