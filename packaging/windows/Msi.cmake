# The Windows installer, kolvane-VERSION.msi, made with wixl (msitools) from kolvane.wxs.in:
# Kolvane.DLL with its COM registration as the package's own rows (make_msi_registry writes them
# from the registry script and the type library regsvr32 registers), kolvane-host.exe with its
# manifest, and kolvane.exe when the build has it. A bank's rows come from scripts/package
# --windows --bank; this target makes the package without any bank.
find_program(KOLVANE_WIXL wixl REQUIRED DOC "msitools' wixl (scripts/install-windows-deps)")
find_program(KOLVANE_MSIINFO msiinfo REQUIRED)
find_program(KOLVANE_MSIBUILD msibuild REQUIRED)
if(NOT EXISTS "${KOLVANE_LINUX_BIN}/kolvane")
  message(FATAL_ERROR "The installer's manifest is written by the Linux kolvane: set KOLVANE_LINUX_BIN "
    "to the bin folder of a Linux build (found none in '${KOLVANE_LINUX_BIN}')")
endif()
# A folder with a bank's part of the package (packaging/windows/bank-rows, which
# scripts/package --windows --bank runs); empty for the package without a bank.
set(KOLVANE_MSI_BANK "" CACHE PATH "Folder of a bank's installer rows (scripts/package --windows --bank)")
# kolvane_msi_command(OUT VERSION CLI BANK): the commands that make the package OUT from the
# folder's kolvane.wxs, with the components' conditions.
function(kolvane_msi_command out version cli bank)
  set(_conditions "ComProgIds=NOT VersionNT64,ComProgIds64=VersionNT64,ComInterfaces64=VersionNT64")
  set(${out}_COMMANDS
    COMMAND ${KOLVANE_WIXL} -a x86 -D Version=${version} -D Cli=${cli} -D Bank=${bank}
            -o ${out} kolvane.wxs
    COMMAND ${CMAKE_COMMAND} -DMSI=${out} -DMSIINFO=${KOLVANE_MSIINFO} -DMSIBUILD=${KOLVANE_MSIBUILD}
            "-DCONDITIONS=${_conditions}" -P ${PROJECT_SOURCE_DIR}/packaging/windows/component_conditions.cmake
    PARENT_SCOPE)
endfunction()
set(_msi ${CMAKE_BINARY_DIR}/msi)
set(_gen_sources ${PROJECT_SOURCE_DIR}/tools/make-msi-registry/make_msi_registry.cpp
    ${PROJECT_SOURCE_DIR}/tools/make-msi-registry/type_library_header.cpp
    ${PROJECT_SOURCE_DIR}/src/com/registry_grammar.cpp ${PROJECT_SOURCE_DIR}/src/platform/text_scan.cpp
    ${PROJECT_SOURCE_DIR}/src/base/markup_text.cpp)
# The generator runs on the build machine (KOLVANE_HOST_CXX, as for the interface generator).
set(KOLVANE_MAKE_MSI_REGISTRY ${_msi}/make_msi_registry)
add_custom_command(OUTPUT ${KOLVANE_MAKE_MSI_REGISTRY}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_msi}
  COMMAND ${KOLVANE_HOST_CXX} -std=c++20 -O1 -Wall -Wextra -Werror -I${PROJECT_SOURCE_DIR}/src
          -o ${KOLVANE_MAKE_MSI_REGISTRY} ${_gen_sources}
  DEPENDS ${_gen_sources} ${PROJECT_SOURCE_DIR}/src/com/registry_grammar.h
          ${PROJECT_SOURCE_DIR}/src/base/markup_text.h
          ${PROJECT_SOURCE_DIR}/tools/make-msi-registry/type_library_header.h
  COMMENT "Building the installer's registry generator for the build machine")

# The library's name as the IDL gives it, for the type library's key.
file(READ ${PROJECT_SOURCE_DIR}/src/com/kolvane.idl.in _idl)
string(REGEX MATCH "helpstring\\(\"([^\"]*Type Library)\"\\)" _ "${_idl}")
set(_lib_name "${CMAKE_MATCH_1}")
string(REGEX MATCH "interface (I[A-Za-z]+)" _ "${_idl}")
set(_interface "${CMAKE_MATCH_1}")
if(NOT _lib_name OR NOT _interface)
  message(FATAL_ERROR "kolvane.idl.in: found no library help string or interface")
endif()

set(_com_wxi ${_msi}/kolvane-com.wxi ${_msi}/kolvane-com-progids.wxi ${_msi}/kolvane-com-interfaces.wxi)
set(_com_dir ${PROJECT_BINARY_DIR}/src/com)
add_custom_command(OUTPUT ${_com_wxi}
  COMMAND ${KOLVANE_MAKE_MSI_REGISTRY} --script ${_com_dir}/kolvane.rgs
          --typelib ${_com_dir}/kolvane.tlb --libid ${KOLVANE_LIBID} --lib-name ${_lib_name}
          --interface ${KOLVANE_IID_IVORN}=${_interface} --file KolvaneDll
          # The DLL's folder as RegisterTypeLib writes it, without the closing backslash.
          --folder [ProgramFilesFolder]Kolvane --out ${_msi}/kolvane-com
  DEPENDS ${KOLVANE_MAKE_MSI_REGISTRY} ${_com_dir}/kolvane.rgs kolvane_typelib
  COMMENT "Kolvane.DLL's registration as the installer's rows" VERBATIM)

# The manifest of every browser family, as the Linux CLI writes them, in one file (Chromium
# reads allowed_origins, Firefox allowed_extensions), the host named beside it.
set(_manifest ${_msi}/kolvane.vorn.json)
set(_manifest_ids "")
if(KOLVANE_MSI_BANK AND EXISTS ${KOLVANE_MSI_BANK}/extension-ids)
  set(_manifest_ids ${KOLVANE_MSI_BANK}/extension-ids)
endif()
add_custom_command(OUTPUT ${_manifest}
  COMMAND ${CMAKE_COMMAND} -DKOLVANE=${KOLVANE_LINUX_BIN}/kolvane -DOUT=${_manifest}
          -DIDS=${_manifest_ids} -P ${CMAKE_CURRENT_LIST_DIR}/host_manifest.cmake
  DEPENDS ${KOLVANE_LINUX_BIN}/kolvane ${CMAKE_CURRENT_LIST_DIR}/host_manifest.cmake
          ${_manifest_ids}
  COMMENT "The native messaging host's manifest" VERBATIM)

configure_file(${CMAKE_CURRENT_LIST_DIR}/kolvane.wxs.in ${_msi}/kolvane.wxs COPYONLY)
set(KOLVANE_MSI_VERSION ${PROJECT_VERSION})
set(KOLVANE_MSI ${CMAKE_BINARY_DIR}/kolvane-${KOLVANE_MSI_VERSION}.msi)
# kolvane.exe, the CLI, goes in when the Windows build makes it (a target named kolvane, as on
# Linux); until then the package has the host and the DLL only.
set(_cli no)
if(TARGET kolvane)
  set(_cli yes)
  set(_cli_copy COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:kolvane> ${_msi}/kolvane.exe)
endif()
set(_bank no)
if(KOLVANE_MSI_BANK)
  set(_bank yes)
  file(GLOB _bank_files ${KOLVANE_MSI_BANK}/*)
  set(_bank_copy COMMAND ${CMAKE_COMMAND} -E copy ${_bank_files} ${_msi}/)
endif()
kolvane_msi_command(${KOLVANE_MSI} ${KOLVANE_MSI_VERSION} ${_cli} ${_bank})
add_custom_command(OUTPUT ${KOLVANE_MSI}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:Kolvane> ${_msi}/Kolvane.DLL
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:kolvane-host> ${_msi}/kolvane-host.exe
  ${_cli_copy}
  ${_bank_copy}
  ${${KOLVANE_MSI}_COMMANDS}
  WORKING_DIRECTORY ${_msi}
  DEPENDS Kolvane kolvane-host ${_com_wxi} ${_manifest} ${_msi}/kolvane.wxs
          ${PROJECT_SOURCE_DIR}/packaging/windows/component_conditions.cmake
  COMMENT "kolvane-${KOLVANE_MSI_VERSION}.msi" VERBATIM)
add_custom_target(kolvane_msi ALL DEPENDS ${KOLVANE_MSI})
