# The developer kit, a package of its own beside kolvane: the virtual card, the demo bank with its
# launcher, and the page library as its npm package directory. Its files are the install
# component "devkit", which the kolvane package leaves out; packaging/devkit/CPackConfig.cmake.in
# packages them (cpack --config BUILD/CPackDevkitConfig.cmake).
set(_kolvane_devkit_web share/kolvane-devkit/web)
install(TARGETS kolvane-card RUNTIME DESTINATION bin COMPONENT devkit)
install(PROGRAMS ${PROJECT_SOURCE_DIR}/packaging/devkit/kolvane-demo-bank DESTINATION bin
  COMPONENT devkit)
install(FILES ${PROJECT_SOURCE_DIR}/web/kolvane.js ${PROJECT_SOURCE_DIR}/web/kolvane.mjs
  ${PROJECT_SOURCE_DIR}/web/kolvane.d.ts ${PROJECT_SOURCE_DIR}/web/kolvane.d.mts
  ${PROJECT_SOURCE_DIR}/web/package.json DESTINATION ${_kolvane_devkit_web} COMPONENT devkit)
install(FILES ${PROJECT_SOURCE_DIR}/web/server/kolvane-server.mjs
  ${PROJECT_SOURCE_DIR}/web/server/kolvane-server.d.mts DESTINATION ${_kolvane_devkit_web}/server
  COMPONENT devkit)
install(FILES ${PROJECT_SOURCE_DIR}/web/demo/server.mjs ${PROJECT_SOURCE_DIR}/web/demo/index.html
  ${PROJECT_SOURCE_DIR}/web/demo/demo.js DESTINATION ${_kolvane_devkit_web}/demo COMPONENT devkit)
foreach(page kolvane-card.1 kolvane-demo-bank.1)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/man/${page}.in ${CMAKE_BINARY_DIR}/man/${page}
    @ONLY)
  kolvane_install_compressed(${CMAKE_BINARY_DIR}/man/${page} share/man/man1 COMPONENT devkit)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION share/doc/kolvane-devkit
  COMPONENT devkit)
kolvane_install_compressed(${PROJECT_SOURCE_DIR}/packaging/changelog share/doc/kolvane-devkit
  COMPONENT devkit)
configure_file(${PROJECT_SOURCE_DIR}/packaging/devkit/CPackConfig.cmake.in
  ${CMAKE_BINARY_DIR}/CPackDevkitConfig.cmake @ONLY)
