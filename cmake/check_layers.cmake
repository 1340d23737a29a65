# The layers of the tree, kept by the build: a file may include headers of its
# own layer and of the layers below it, never of a layer above. Run as
#   cmake -DROOT=<tree> -DSTAMP=<file> -P check_layers.cmake
# it fails (and the build with it) naming each include that goes up; on
# success it touches STAMP. docs/ARCHITECTURE.md describes the same table.
#
# Each layer is a list of folders; a file belongs to the layer of the longest
# folder that holds it. Folders not in the table (tests, bench, tools) are
# not checked: they may use everything.

set(layers
  "platform:platform"
  "sensor:sensor"
  "devices:platform/hid platform/usb"
  "library:library"
  "measurement:measurement"
  "barometry:barometry"
  "language:language"
  "settings:settings"
  "formats:formats"
  "archive:archive"
  "web:web"
  "publish:publish"
  "station model:station/cycle station/sensor station/journal station/list"
  "pictures:station/pictures"
  "core:station/core"
  "views:station/charts station/instruments station/status_line station/tray platform/widgets platform/dialogs language/widgets"
  "windows:station/main_window station/calibration station/history station/barometer_window settings/window publish/windows web/window archive/window"
  "program:station/app archive/command"
)

if(NOT ROOT)
  message(FATAL_ERROR "check_layers: ROOT is not set")
endif()

# Parallel lists: each folder and the rank of its layer.
set(folders "")
set(ranks "")
set(names "")
set(rank 0)
foreach(entry IN LISTS layers)
  string(FIND "${entry}" ":" colon)
  string(SUBSTRING "${entry}" 0 ${colon} name)
  math(EXPR start "${colon} + 1")
  string(SUBSTRING "${entry}" ${start} -1 members)
  string(REPLACE " " ";" members "${members}")
  foreach(folder IN LISTS members)
    list(APPEND folders "${folder}")
    list(APPEND ranks ${rank})
    list(APPEND names "${name}")
  endforeach()
  math(EXPR rank "${rank} + 1")
endforeach()

# The index in `folders` of the longest folder holding `path`; -1 for none.
function(layer_of path out)
  set(best -1)
  set(best_length -1)
  set(i 0)
  foreach(folder IN LISTS folders)
    string(LENGTH "${folder}" length)
    string(SUBSTRING "${path}/" 0 ${length} head)
    math(EXPR after_length "${length} + 1")
    string(SUBSTRING "${path}/" 0 ${after_length} head_with_slash)
    if(head_with_slash STREQUAL "${folder}/" AND length GREATER best_length)
      set(best ${i})
      set(best_length ${length})
    endif()
    math(EXPR i "${i} + 1")
  endforeach()
  set(${out} ${best} PARENT_SCOPE)
endfunction()

set(violations "")
set(tops "")
foreach(folder IN LISTS folders)
  string(REGEX REPLACE "/.*" "" top "${folder}")
  list(APPEND tops "${top}")
endforeach()
list(REMOVE_DUPLICATES tops)
foreach(top IN LISTS tops)
  file(GLOB_RECURSE files RELATIVE "${ROOT}" "${ROOT}/${top}/*.h" "${ROOT}/${top}/*.cpp" "${ROOT}/${top}/*.inc")
  foreach(file IN LISTS files)
    layer_of("${file}" own)
    if(own EQUAL -1)
      continue()
    endif()
    list(GET ranks ${own} own_rank)
    list(GET names ${own} own_name)
    file(STRINGS "${ROOT}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"[^\"]+/[^\"]+\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*" "\\1" header "${line}")
      layer_of("${header}" used)
      if(used EQUAL -1)
        continue()
      endif()
      list(GET ranks ${used} used_rank)
      if(used_rank GREATER own_rank)
        list(GET names ${used} used_name)
        string(APPEND violations "  ${file} (${own_name}) includes ${header} (${used_name})\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(violations)
  message(FATAL_ERROR "A lower layer includes a higher one:\n${violations}")
endif()
if(STAMP)
  file(TOUCH "${STAMP}")
endif()
