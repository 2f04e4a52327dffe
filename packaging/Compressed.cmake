# kolvane_install_compressed(SOURCE DESTINATION [COMPONENT NAME]): installs SOURCE gzipped into
# DESTINATION, as Debian's policy asks of manual pages and changelogs (gzip -9n: no name or time
# stamp, so the same text gives the same bytes).
function(kolvane_install_compressed source destination)
  get_filename_component(name ${source} NAME)
  set(compressed ${CMAKE_BINARY_DIR}/compressed/${destination}/${name}.gz)
  get_filename_component(folder ${compressed} DIRECTORY)
  add_custom_command(OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND gzip -9nc ${source} > ${compressed}
    DEPENDS ${source})
  string(MAKE_C_IDENTIFIER "kolvane_compressed_${destination}_${name}" target)
  add_custom_target(${target} ALL DEPENDS ${compressed})
  install(FILES ${compressed} DESTINATION ${destination} ${ARGN})
endfunction()
