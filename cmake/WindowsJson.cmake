# nlohmann/json for the Windows build: the build machine's header-only copy (the nlohmann-json3-dev
# package), seen through a folder that holds only it, so that no other header of the build
# machine reaches the cross compiler.
include_guard(GLOBAL)
find_path(KOLVANE_HOST_JSON_INCLUDE nlohmann/json.hpp PATHS /usr/include /usr/local/include
  NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(_json_folder ${CMAKE_BINARY_DIR}/host-json)
file(MAKE_DIRECTORY ${_json_folder})
file(CREATE_LINK ${KOLVANE_HOST_JSON_INCLUDE}/nlohmann ${_json_folder}/nlohmann SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${_json_folder})
