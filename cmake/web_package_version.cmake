# Holds web/package.json's version to the component's, or writes it anew.
#   cmake -DVERSION=A.B.C.D -DPACKAGE=FILE [-DWRITE=ON] -P web_package_version.cmake
# npm's versions have three numbers, the component's four, each part below 65536 (a Windows
# version's parts are 16 bits). The last two become one, C * 100000 + D: A.B.C.D is
# A.B.(C*100000+D), so 1.0.1.6 is 1.0.100006, and the npm versions order as the four-part ones.
# A pre-release (1.0.1-6) would sort below 1.0.1, and build metadata (1.0.1+6) does not order.
string(REPLACE "." ";" parts "${VERSION}")
list(LENGTH parts count)
if(NOT count EQUAL 4)
  message(FATAL_ERROR "the component's version ${VERSION} is not four numbers")
endif()
list(GET parts 0 major)
list(GET parts 1 minor)
list(GET parts 2 patch)
list(GET parts 3 tweak)
if(tweak GREATER_EQUAL 100000)
  message(FATAL_ERROR "the version's last part ${tweak} does not fit below 100000")
endif()
math(EXPR combined "${patch} * 100000 + ${tweak}")
set(npm_version "${major}.${minor}.${combined}")

file(READ "${PACKAGE}" text)
string(REGEX MATCH "\n  \"version\": \"[^\"]*\"" line "${text}")
if(NOT line)
  message(FATAL_ERROR "${PACKAGE} has no \"version\" line")
endif()
set(wanted "\n  \"version\": \"${npm_version}\"")
if(line STREQUAL wanted)
  return()
endif()
if(WRITE)
  string(REPLACE "${line}" "${wanted}" text "${text}")
  file(WRITE "${PACKAGE}" "${text}")
  message(STATUS "wrote ${PACKAGE}: version ${npm_version}")
else()
  message(FATAL_ERROR "${PACKAGE}: the version is not ${npm_version} (the component's ${VERSION}); "
                      "cmake --build BUILD --target update-web-package writes it anew")
endif()
