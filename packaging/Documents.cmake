# The package's documents: the manual pages of kolvane and kolvane-host (with the version filled
# in), and what lintian is told about the package.
include(${CMAKE_CURRENT_LIST_DIR}/Compressed.cmake)
foreach(page kolvane.1 kolvane-host.1)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/man/${page}.in ${CMAKE_BINARY_DIR}/man/${page}
    @ONLY)
  kolvane_install_compressed(${CMAKE_BINARY_DIR}/man/${page} share/man/man1)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian/kolvane DESTINATION share/lintian/overrides)
