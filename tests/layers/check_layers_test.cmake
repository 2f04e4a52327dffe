# Runs the layer check over small trees: an include down the layers passes, one that runs back
# up or sideways fails naming the file. Run with cmake -P, -DLAYERS=path/to/Layers.cmake.
cmake_minimum_required(VERSION 3.25)
include(${LAYERS})
set(work ${CMAKE_CURRENT_BINARY_DIR}/layer_trees)

function(make_tree name file line)
  file(REMOVE_RECURSE ${work}/${name})
  file(WRITE ${work}/${name}/src/${file} "${line}\n")
  file(WRITE ${work}/${name}/src/base/result_code.h "#pragma once\n")
endfunction()

function(expect name verdict)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DLAYERS=${LAYERS} -DROOT=${work}/${name} -P ${CMAKE_CURRENT_LIST_FILE}
    RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(verdict STREQUAL "pass" AND NOT rc EQUAL 0)
    message(FATAL_ERROR "${name}: refused\n${err}")
  elseif(verdict STREQUAL "fail" AND (rc EQUAL 0 OR NOT err MATCHES "Includes across the layers"))
    message(FATAL_ERROR "${name}: not refused\n${err}")
  endif()
endfunction()

if(DEFINED ROOT)
  kolvane_check_layers(${ROOT})
  return()
endif()

make_tree(down card/x.cpp "#include \"base/result_code.h\"")
make_tree(beside card/x.cpp "#include \"x.h\"")
make_tree(up card/x.cpp "#include \"dialogs/dialog_runner.h\"")
make_tree(sideways security/x.cpp "#include \"transaction/gentac.h\"")
make_tree(qt_from_model dialogs/x.cpp "#include \"dialogs/qt/fonts.h\"")
make_tree(nowhere unknown/x.cpp "#include \"base/result_code.h\"")
expect(down pass)
expect(beside pass)
expect(up fail)
expect(sideways fail)
expect(qt_from_model fail)
expect(nowhere fail)
message(STATUS "layer check: every tree judged as expected")
