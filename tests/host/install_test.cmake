# Installs the build into a folder of its own (DESTDIR, prefix /usr) and checks what the package
# needs: the host, the CLI and the dialog module together in lib/kolvane, the CLI linked into bin
# and finding the module beside the file it runs from, Firefox's host manifest (the other
# browsers', in /etc, are the maintainer scripts' to write), the manual pages.
# -DBUILD=the build folder -DDEST=a scratch folder -DWITH_MODULE=ON|OFF
file(REMOVE_RECURSE ${DEST})
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${DEST} ${CMAKE_COMMAND} --install ${BUILD} --prefix /usr
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${output}")
endif()

set(lib ${DEST}/usr/lib/kolvane)
set(expected ${lib}/kolvane ${lib}/kolvane-host
  ${DEST}/usr/lib/mozilla/native-messaging-hosts/kolvane.vorn.json
  ${DEST}/usr/share/man/man1/kolvane.1.gz ${DEST}/usr/share/man/man1/kolvane-host.1.gz)
if(WITH_MODULE)
  list(APPEND expected ${lib}/libkolvane_dialogs_qt.so)
endif()
foreach(path IN LISTS expected)
  if(NOT EXISTS ${path})
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()

set(cli ${DEST}/usr/bin/kolvane)
if(NOT IS_SYMLINK ${cli})
  message(FATAL_ERROR "${cli} is not a link")
endif()
file(READ_SYMLINK ${cli} target)
if(NOT target STREQUAL "../lib/kolvane/kolvane")
  message(FATAL_ERROR "${cli} links to ${target}")
endif()

if(WITH_MODULE)
  # Everything it reads besides the module is below DEST too.
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env HOME=${DEST}/home XDG_CONFIG_HOME=${DEST}/home/.config
            KOLVANE_CONFIG=${DEST}/etc/kolvane/kolvane.conf ${cli} doctor --root ${DEST}
    OUTPUT_VARIABLE report ERROR_VARIABLE report)
  string(FIND "${report}" "ok    dialog module: ${lib}/libkolvane_dialogs_qt.so" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "the installed CLI does not find the module beside itself:\n${report}")
  endif()
endif()
file(REMOVE_RECURSE ${DEST})
