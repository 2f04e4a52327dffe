# The layers of the source tree, lowest first, and what each may include. An include of a layer
# not listed for the including file's layer (one that runs back up, or sideways) stops the
# configuration, so the picture in docs/architecture.md stays the picture of the code.
#
# A file's layer, and an include's, is the longest folder below src/ that names a layer; so
# platform/posix and platform/windows, the Linux and the Windows forms of the platform's services,
# are part of platform. bank, the bank's side of the keys and results, is for the CLI and the
# tests: no layer of the component may include it.
set(KOLVANE_LAYERS
  "base:"
  "platform:base"
  "card:base platform"
  "security:base platform"
  "transaction:base platform"
  "bank:security base platform"
  "dialogs:base platform"
  "dialogs/scripted:dialogs base platform"
  "dialogs/qt:dialogs base platform"
  "dialogs/win32:dialogs base platform"
  "cardholder:card dialogs base platform"
  "component:cardholder card security transaction dialogs base platform"
  "com:component cardholder card security transaction dialogs dialogs/win32 dialogs/scripted base platform"
  "host:component cardholder card security transaction dialogs dialogs/win32 dialogs/scripted base platform"
  "host/cli:host bank component cardholder card security transaction dialogs dialogs/scripted base platform"
)

function(_kolvane_layer_of path out)
  set(best "")
  foreach(entry IN LISTS KOLVANE_LAYERS)
    string(REGEX REPLACE ":.*$" "" layer "${entry}")
    string(LENGTH "${layer}" n)
    string(LENGTH "${best}" bestN)
    if(n GREATER bestN AND "${path}/" MATCHES "^${layer}/")
      set(best "${layer}")
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

# Checks every source below ROOT/src (the project's own when no ROOT is given).
function(kolvane_check_layers)
  set(root "${ARGV0}")
  if(root STREQUAL "")
    set(root "${PROJECT_SOURCE_DIR}")
  endif()
  set(faults "")
  file(GLOB_RECURSE sources RELATIVE ${root}/src ${root}/src/*.h ${root}/src/*.cpp)
  foreach(source IN LISTS sources)
    get_filename_component(folder "${source}" DIRECTORY)
    _kolvane_layer_of("${folder}" layer)
    if(layer STREQUAL "")
      list(APPEND faults "src/${source}: in no layer")
      continue()
    endif()
    set(allowed "${layer}")
    foreach(entry IN LISTS KOLVANE_LAYERS)
      if(entry MATCHES "^${layer}:(.*)$")
        string(REPLACE " " ";" deps "${CMAKE_MATCH_1}")
        list(APPEND allowed ${deps})
      endif()
    endforeach()
    file(STRINGS ${root}/src/${source} includes REGEX "^#include \"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^#include \"([^\"]*)\".*$" "\\1" header "${line}")
      get_filename_component(headerFolder "${header}" DIRECTORY)
      if(headerFolder STREQUAL "")
        continue()  # a header beside the file
      endif()
      _kolvane_layer_of("${headerFolder}" target)
      if(target STREQUAL "" OR NOT target IN_LIST allowed)
        list(APPEND faults "src/${source} (${layer}) includes ${header}")
      endif()
    endforeach()
  endforeach()
  if(faults)
    list(JOIN faults "\n  " text)
    message(FATAL_ERROR "Includes across the layers:\n  ${text}")
  endif()
endfunction()
