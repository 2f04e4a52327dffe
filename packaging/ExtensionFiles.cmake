# The browsers' install files of the extension, as packaging/extension-files laid them below
# KOLVANE_EXTENSION_FILES (scripts/package does, with the signing key and the signed add-on it
# was given): the packed extension and Chromium's external extension file, the add-on and the
# Firefox policy that installs it, and the unpacked extension naming the signing key, which
# replaces the tree's own copy.
set(KOLVANE_EXTENSION_FILES "" CACHE PATH "the extension's install files (scripts/package)")
if(KOLVANE_EXTENSION_FILES)
  install(DIRECTORY ${KOLVANE_EXTENSION_FILES}/usr/ DESTINATION .)
endif()
