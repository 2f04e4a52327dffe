# The Debian package: the host, the CLI and the dialog module in /usr/lib/kolvane (installed by
# their own folders' rules), the extension and page library in /usr/share/kolvane, Firefox's
# system-wide host manifest (written by `kolvane register` itself; the other browsers', in /etc,
# are written and removed by the maintainer scripts), the manual pages and an example settings
# file without a key.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/web/extension DESTINATION share/kolvane)
install(FILES ${PROJECT_SOURCE_DIR}/web/kolvane.js ${PROJECT_SOURCE_DIR}/web/kolvane.mjs
  ${PROJECT_SOURCE_DIR}/web/kolvane.d.ts ${PROJECT_SOURCE_DIR}/web/kolvane.d.mts
  DESTINATION share/kolvane/web)

set(manifests ${CMAKE_BINARY_DIR}/package-manifests)
add_custom_command(OUTPUT ${manifests}/usr/lib/mozilla/native-messaging-hosts/kolvane.vorn.json
  COMMAND kolvane register --system --browser firefox --root ${manifests}
          --host /usr/lib/kolvane/kolvane-host
  DEPENDS kolvane VERBATIM)
add_custom_target(kolvane_package_manifests ALL DEPENDS
  ${manifests}/usr/lib/mozilla/native-messaging-hosts/kolvane.vorn.json)
install(FILES ${manifests}/usr/lib/mozilla/native-messaging-hosts/kolvane.vorn.json
  DESTINATION lib/mozilla/native-messaging-hosts)
include(${CMAKE_CURRENT_LIST_DIR}/Documents.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/Devkit.cmake)

install(FILES ${PROJECT_SOURCE_DIR}/packaging/kolvane.conf.example DESTINATION /etc/kolvane
  RENAME kolvane.conf)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION share/doc/kolvane)
kolvane_install_compressed(${PROJECT_SOURCE_DIR}/packaging/changelog share/doc/kolvane)

include(${CMAKE_CURRENT_LIST_DIR}/ExtensionFiles.cmake)

file(WRITE ${CMAKE_BINARY_DIR}/conffiles "/etc/kolvane/kolvane.conf\n")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kolvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Kolvane developers <dev@kolvane.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "chip-card component for bank web pages")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Lets the bank pages you allow use your financial chip card in a PC/SC reader,\nthrough the Kolvane browser extension: reader choice, on-screen PIN keypad,\nconfirmation, and the card's transaction code, handed to the page only\nencrypted.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What is loaded at run time and so escapes shlibdeps: libcrypto (libssl3), nettle's triple DES,
# the Qt platform plugins, natively on Wayland too, and ICU for host names outside ASCII.
string(REGEX MATCH "^[0-9]+" _kolvane_icu_major "${ICU_UC_VERSION}")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "pcscd, libssl3, libnettle8, libicu${_kolvane_icu_major}, \
qt6-qpa-plugins, qt6-wayland, fonts-arphic-uming | fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/conffiles
  ${PROJECT_SOURCE_DIR}/packaging/debian/postinst ${PROJECT_SOURCE_DIR}/packaging/debian/prerm
  ${PROJECT_SOURCE_DIR}/packaging/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The files installed without a component of their own: the developer kit's are its package's.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${CMAKE_PROJECT_NAME};Unspecified;/")
include(${CMAKE_CURRENT_LIST_DIR}/Rpm.cmake)
include(CPack)
