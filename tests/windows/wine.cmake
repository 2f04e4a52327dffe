# Tests that run Windows programs under 32-bit Wine, each group in a prefix of its own under the
# build folder: made once by a fixture (wineboot -i, the stand-in PC/SC library put into its
# system directory, the dialogs' fonts mapped to installed ones) and its wineserver ended after
# the last test of the group.
include_guard(GLOBAL)

# KOLVANE_LINUX_BIN: set in the top folder.
if(NOT EXISTS "${KOLVANE_LINUX_BIN}/kolvane-card")
  message(FATAL_ERROR "The Wine tests need kolvane-card: set KOLVANE_LINUX_BIN to the bin folder "
    "of a Linux build (found none in '${KOLVANE_LINUX_BIN}'), or KOLVANE_BUILD_TESTS=OFF")
endif()
set(_wine_scripts ${CMAKE_CURRENT_LIST_DIR} CACHE INTERNAL "")

# The report lines every check program writes.
add_library(kolvane_wine_check STATIC ${CMAKE_CURRENT_LIST_DIR}/check_report.cpp)
target_include_directories(kolvane_wine_check PUBLIC ${CMAKE_CURRENT_LIST_DIR})

# Once per group in the whole build (if(TEST) sees only the current folder's tests).
function(_kolvane_wine_prefix group)
  get_property(made GLOBAL PROPERTY _kolvane_wine_prefix_${group})
  if(made)
    return()
  endif()
  set_property(GLOBAL PROPERTY _kolvane_wine_prefix_${group} TRUE)
  set(prefix ${CMAKE_BINARY_DIR}/wine-${group})
  add_test(NAME WinePrefix.${group}.SetUp
    COMMAND ${_wine_scripts}/wine_prefix.sh setup ${prefix}
            $<TARGET_FILE:kolvane_winscard_stand_in>)
  add_test(NAME WinePrefix.${group}.CleanUp COMMAND ${_wine_scripts}/wine_prefix.sh cleanup ${prefix})
  set_tests_properties(WinePrefix.${group}.SetUp PROPERTIES FIXTURES_SETUP wine_${group})
  set_tests_properties(WinePrefix.${group}.CleanUp PROPERTIES FIXTURES_CLEANUP wine_${group})
endfunction()

function(_kolvane_wine_test group name)
  _kolvane_wine_prefix(${group})
  add_test(NAME ${name} COMMAND ${ARGN})
  set_tests_properties(${name} PROPERTIES
    FIXTURES_REQUIRED wine_${group}
    LABELS wine
    ENVIRONMENT "WINEPREFIX=${CMAKE_BINARY_DIR}/wine-${group};WINEARCH=win32;WINEDEBUG=-all;WINEDLLOVERRIDES=winscard=n;LOCPATH=${CMAKE_BINARY_DIR}/locale;LC_ALL=zh_TW.UTF-8"
    ENVIRONMENT_MODIFICATION "PATH=path_list_prepend:${KOLVANE_LINUX_BIN};DISPLAY=unset:")
endfunction()

# kolvane_add_wine_test(NAME name COMMAND command...): `command` runs with the prefix, the stand-in
# loaded instead of Wine's own winscard, and kolvane-card on the PATH; no display.
function(kolvane_add_wine_test)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "NAME" "COMMAND")
  _kolvane_wine_test(Readers ${arg_NAME} ${arg_COMMAND})
endfunction()

# The same on a virtual X display of its own, one such test at a time: they share the prefix's
# desktop, which lives on one display.
function(kolvane_add_wine_display_test)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "NAME" "COMMAND")
  _kolvane_wine_test(Display ${arg_NAME} ${_wine_scripts}/with_display.sh ${arg_COMMAND})
  set_tests_properties(${arg_NAME} PROPERTIES RESOURCE_LOCK wine_display LABELS "wine;display")
endfunction()

# The names of the rows of tests/component/platform_cases.json, the table that the Linux operation
# tests run too, into `out`; the configuration is made again when the table changes.
function(kolvane_platform_case_names out)
  set(cases ${PROJECT_SOURCE_DIR}/tests/component/platform_cases.json)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${cases})
  file(READ ${cases} table)
  string(JSON count LENGTH "${table}" cases)
  math(EXPR last "${count} - 1")
  set(names "")
  foreach(i RANGE ${last})
    string(JSON name GET "${table}" cases ${i} name)
    list(APPEND names ${name})
  endforeach()
  set(${out} ${names} PARENT_SCOPE)
endfunction()
