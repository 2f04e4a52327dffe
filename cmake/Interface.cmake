# IVorn is described once, in the IDL; tools/make-interface writes the rest from it. The C++
# pieces are files of the build (kolvane_interface_file); the page library's blocks are files of
# the tree: the target update-interface-blocks rewrites them, and the test interface_blocks
# fails when one differs from what the IDL gives.
set(KOLVANE_IDL ${PROJECT_SOURCE_DIR}/src/com/kolvane.idl.in)
set(KOLVANE_INTERFACE_DIR ${PROJECT_BINARY_DIR}/generated/interface)
set(KOLVANE_MAKE_INTERFACE_SOURCES interface_description.cpp cpp_writers.cpp web_writers.cpp
    generated_block.cpp make_interface.cpp)
list(TRANSFORM KOLVANE_MAKE_INTERFACE_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/tools/make-interface/)

if(CMAKE_CROSSCOMPILING)
  # The generator runs on the build machine, so it is built with the build machine's compiler.
  find_program(KOLVANE_HOST_CXX NAMES g++ c++ REQUIRED
    DOC "The build machine's C++ compiler, for the generators that run during the build")
  set(KOLVANE_MAKE_INTERFACE ${KOLVANE_INTERFACE_DIR}/make_interface)
  add_custom_command(
    OUTPUT ${KOLVANE_MAKE_INTERFACE}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KOLVANE_INTERFACE_DIR}
    COMMAND ${KOLVANE_HOST_CXX} -std=c++20 -O1 -o ${KOLVANE_MAKE_INTERFACE} ${KOLVANE_MAKE_INTERFACE_SOURCES}
    DEPENDS ${KOLVANE_MAKE_INTERFACE_SOURCES}
    COMMENT "Building the interface generator for the build machine")
  add_custom_target(kolvane_make_interface DEPENDS ${KOLVANE_MAKE_INTERFACE})
else()
  add_executable(kolvane_make_interface ${KOLVANE_MAKE_INTERFACE_SOURCES})
  set_target_properties(kolvane_make_interface PROPERTIES OUTPUT_NAME make_interface
    RUNTIME_OUTPUT_DIRECTORY ${KOLVANE_INTERFACE_DIR})
  set(KOLVANE_MAKE_INTERFACE $<TARGET_FILE:kolvane_make_interface>)
endif()

# Writes the KIND file (component, com-declarations, com-definitions, host) at OUT below the
# generated folder, which is on TARGET's include path, and makes it one of TARGET's sources.
function(kolvane_interface_file target kind out)
  set(path ${PROJECT_BINARY_DIR}/generated/${out})
  get_filename_component(folder ${path} DIRECTORY)
  add_custom_command(
    OUTPUT ${path}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${KOLVANE_MAKE_INTERFACE} ${KOLVANE_IDL} ${kind} ${path}
    DEPENDS ${KOLVANE_IDL} ${KOLVANE_MAKE_INTERFACE}
    COMMENT "Writing ${out} from the IDL")
  target_sources(${target} PRIVATE ${path})
  target_include_directories(${target} PUBLIC ${PROJECT_BINARY_DIR}/generated)
  add_dependencies(${target} kolvane_make_interface)
endfunction()

# The page library's generated blocks: each file with what it holds.
set(KOLVANE_INTERFACE_BLOCKS
  "${PROJECT_SOURCE_DIR}/web/kolvane.js:page-members"
  "${PROJECT_SOURCE_DIR}/web/kolvane.d.ts:page-types")
if(NOT CMAKE_CROSSCOMPILING)
  set(_commands "")
  foreach(entry IN LISTS KOLVANE_INTERFACE_BLOCKS)
    string(REGEX REPLACE ":([^:]*)$" "" file "${entry}")
    string(REGEX REPLACE "^.*:" "" kind "${entry}")
    list(APPEND _commands COMMAND ${KOLVANE_MAKE_INTERFACE} ${KOLVANE_IDL} ${kind} ${file})
  endforeach()
  add_custom_target(update-interface-blocks ${_commands}
    COMMENT "Rewriting the page library's blocks from the IDL")
  add_dependencies(update-interface-blocks kolvane_make_interface)
endif()
