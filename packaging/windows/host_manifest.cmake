# cmake -DKOLVANE=PATH -DOUT=FILE -P host_manifest.cmake: the Linux kolvane's Chromium and Firefox
# manifests made one, with the path of kolvane-host.exe beside the manifest (the browsers take a
# relative path on Windows from the manifest's folder).
set(root ${OUT}.parts)
file(REMOVE_RECURSE ${root})
foreach(browser chrome firefox)
  execute_process(COMMAND ${KOLVANE} register --system --browser ${browser} --root ${root}
                          --host /kolvane-host.exe
                  OUTPUT_QUIET RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "kolvane register --browser ${browser}: ${rc}")
  endif()
endforeach()
file(READ ${root}/etc/opt/chrome/native-messaging-hosts/kolvane.vorn.json manifest)
file(READ ${root}/usr/lib/mozilla/native-messaging-hosts/kolvane.vorn.json firefox)
string(JSON extensions GET "${firefox}" allowed_extensions)
string(JSON manifest SET "${manifest}" allowed_extensions "${extensions}")
string(JSON manifest SET "${manifest}" path "\"kolvane-host.exe\"")
file(WRITE ${OUT} "${manifest}\n")
file(REMOVE_RECURSE ${root})
