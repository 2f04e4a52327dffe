# Tests that run Windows programs under 32-bit Wine, in a prefix of their own under the build
# folder: made once by a fixture (wineboot -i, the stand-in PC/SC library put into its system
# directory) and its wineserver ended after the last of them.
include_guard(GLOBAL)

set(KOLVANE_LINUX_BIN "" CACHE PATH
  "bin folder of a Linux build of this tree: kolvane-card plays the card in the Wine tests")
if(NOT EXISTS "${KOLVANE_LINUX_BIN}/kolvane-card")
  message(FATAL_ERROR "The Wine tests need kolvane-card: set KOLVANE_LINUX_BIN to the bin folder "
    "of a Linux build (found none in '${KOLVANE_LINUX_BIN}'), or KOLVANE_BUILD_TESTS=OFF")
endif()
set(KOLVANE_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)

add_test(NAME wine_prefix_setup
  COMMAND ${PROJECT_SOURCE_DIR}/tests/windows/wine_prefix.sh setup ${KOLVANE_WINE_PREFIX}
          $<TARGET_FILE:kolvane_winscard_stand_in>)
add_test(NAME wine_prefix_cleanup
  COMMAND ${PROJECT_SOURCE_DIR}/tests/windows/wine_prefix.sh cleanup ${KOLVANE_WINE_PREFIX})
set_tests_properties(wine_prefix_setup PROPERTIES FIXTURES_SETUP wine_prefix)
set_tests_properties(wine_prefix_cleanup PROPERTIES FIXTURES_CLEANUP wine_prefix)

# kolvane_wine_test(NAME name COMMAND command...): `command` runs with the prefix, the stand-in
# loaded instead of Wine's own winscard, and kolvane-card on the PATH.
function(kolvane_wine_test)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "NAME" "COMMAND")
  add_test(NAME ${arg_NAME} COMMAND ${arg_COMMAND})
  set_tests_properties(${arg_NAME} PROPERTIES
    FIXTURES_REQUIRED wine_prefix
    LABELS wine
    ENVIRONMENT "WINEPREFIX=${KOLVANE_WINE_PREFIX};WINEARCH=win32;WINEDEBUG=-all;WINEDLLOVERRIDES=winscard=n"
    ENVIRONMENT_MODIFICATION "PATH=path_list_prepend:${KOLVANE_LINUX_BIN};DISPLAY=unset:")
endfunction()
