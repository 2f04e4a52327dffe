# The same files as an RPM, from the same build (cpack -G RPM). Its Requires are the .deb's
# Depends on what is loaded at run time, each Debian name turned into the RPM world's (Fedora's);
# what the programs link is found by rpmbuild itself, as shlibdeps finds it for the .deb. The
# names are written beside the build (package-dependency-names, "DEBIAN RPM" a line) for the test
# that holds the two packages' dependencies together.
set(_kolvane_rpm_names
  "pcscd pcsc-lite"
  "libssl3 openssl-libs"
  "libnettle8 nettle"
  "libicu${_kolvane_icu_major} libicu"
  "qt6-qpa-plugins qt6-qtbase-gui"
  "qt6-wayland qt6-qtwayland"
  "fonts-arphic-uming cjkuni-uming-fonts"
  "fonts-noto-cjk google-noto-sans-cjk-ttc-fonts")
list(JOIN _kolvane_rpm_names "\n" _kolvane_rpm_text)
file(WRITE ${CMAKE_BINARY_DIR}/package-dependency-names "${_kolvane_rpm_text}\n")

string(REPLACE ", " ";" _kolvane_deb_groups "${CPACK_DEBIAN_PACKAGE_DEPENDS}")
set(_kolvane_rpm_requires "")
foreach(group IN LISTS _kolvane_deb_groups)
  string(REPLACE " | " ";" alternatives "${group}")
  set(names "")
  foreach(name IN LISTS alternatives)
    set(found "")
    foreach(pair IN LISTS _kolvane_rpm_names)
      if(pair MATCHES "^${name} (.+)$")
        set(found ${CMAKE_MATCH_1})
      endif()
    endforeach()
    if(found STREQUAL "")
      message(FATAL_ERROR "packaging/Rpm.cmake: no RPM name for the Debian package ${name}")
    endif()
    list(APPEND names ${found})
  endforeach()
  list(LENGTH names count)
  list(JOIN names " or " joined)
  if(count GREATER 1)
    set(joined "(${joined})")
  endif()
  list(APPEND _kolvane_rpm_requires "${joined}")
endforeach()
list(JOIN _kolvane_rpm_requires ", " CPACK_RPM_PACKAGE_REQUIRES)

set(CPACK_RPM_PACKAGE_LICENSE proprietary)  # as packaging/copyright states it
set(CPACK_RPM_PACKAGE_GROUP "Applications/System")
set(CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}")
set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_AUTOREQ ON)
# The dialog module is the package's own, loaded by its path: nothing else may require it.
set(CPACK_RPM_PACKAGE_AUTOPROV OFF)
set(CPACK_RPM_USER_FILELIST "%config(noreplace) /etc/kolvane/kolvane.conf")
set(CPACK_RPM_POST_INSTALL_SCRIPT_FILE ${PROJECT_SOURCE_DIR}/packaging/rpm/post)
set(CPACK_RPM_PRE_UNINSTALL_SCRIPT_FILE ${PROJECT_SOURCE_DIR}/packaging/rpm/preun)
set(CPACK_RPM_PACKAGE_RELOCATABLE OFF)
# The same files as the .deb, byte for byte: CPack has stripped them, so rpmbuild's own pass over
# them (which strips them again, differently) is off; no build-id links beside them; the manual
# pages' folders are the system's.
set(CPACK_RPM_SPEC_MORE_DEFINE "%define __os_install_post %{nil}\n%define _build_id_links none")
list(APPEND CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION /usr/share/man /usr/share/man/man1)
