# web/ is the npm package a bank installs; its version is the component's, in npm's form
# (cmake/web_package_version.cmake gives the mapping). The target update-web-package writes it
# into web/package.json, and the test web_package_version fails while the two differ.
set(KOLVANE_WEB_PACKAGE_ARGS
  -DVERSION=${PROJECT_VERSION} -DPACKAGE=${PROJECT_SOURCE_DIR}/web/package.json)
set(KOLVANE_WEB_PACKAGE_SCRIPT ${PROJECT_SOURCE_DIR}/cmake/web_package_version.cmake)
add_custom_target(update-web-package
  COMMAND ${CMAKE_COMMAND} ${KOLVANE_WEB_PACKAGE_ARGS} -DWRITE=ON -P ${KOLVANE_WEB_PACKAGE_SCRIPT}
  COMMENT "Writing the component's version into web/package.json")
