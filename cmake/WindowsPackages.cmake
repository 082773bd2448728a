# The names of a Windows build's packages and what tells its installer apart, for
# scripts/windows.sh (which reads them from the cache) and the tests. The 64-bit and the 32-bit
# build are two products of their own: they may be installed side by side, and a newer version
# of either replaces it (the UpgradeCode); their shortcuts (names, folder and component) and
# their compatibility settings' components differ too.
if(NOT WIN32)
  return()
endif()
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(suffix "")
  set(KORVATH_MSI_PRODUCT "korvath" CACHE INTERNAL "")
  set(KORVATH_MSI_ARCH x64 CACHE INTERNAL "")
  set(KORVATH_MSI_PROGRAM_FILES ProgramFiles64Folder CACHE INTERNAL "")
  set(KORVATH_MSI_WIN64 yes CACHE INTERNAL "")
  set(KORVATH_MSI_BITS 64 CACHE INTERNAL "")
  set(KORVATH_MSI_UPGRADE_CODE 9bd8b8cb-efb9-4c1f-8373-f8726af9287d CACHE INTERNAL "")
  set(KORVATH_MSI_SHORTCUTS_GUID b3267a8c-3ca1-4c65-ac44-74cf06281fc5 CACHE INTERNAL "")
  set(KORVATH_MSI_COMPATIBILITY_GUID 9c05cb93-64e1-4351-bc5e-cefb95b58293 CACHE INTERNAL "")
  # The machine's key, in the native view of the 64-bit product.
  set(KORVATH_MSI_COMPATIBILITY_ROOT HKLM CACHE INTERNAL "")
  set(KORVATH_MSI_MENU_FOLDER "korvath" CACHE INTERNAL "")
  set(KORVATH_MSI_WINDOWED_SHORTCUT "korvath" CACHE INTERNAL "")
  set(KORVATH_MSI_FULLSCREEN_SHORTCUT "korvath (full screen)" CACHE INTERNAL "")
else()
  set(suffix "-32")
  set(KORVATH_MSI_PRODUCT "korvath (32-bit)" CACHE INTERNAL "")
  set(KORVATH_MSI_ARCH x86 CACHE INTERNAL "")
  set(KORVATH_MSI_PROGRAM_FILES ProgramFilesFolder CACHE INTERNAL "")
  set(KORVATH_MSI_WIN64 no CACHE INTERNAL "")
  set(KORVATH_MSI_BITS 32 CACHE INTERNAL "")
  set(KORVATH_MSI_UPGRADE_CODE f8015f45-2911-4015-8677-3ae178e033f4 CACHE INTERNAL "")
  set(KORVATH_MSI_SHORTCUTS_GUID 2a860227-a37d-4c32-9032-3bbe68fca06f CACHE INTERNAL "")
  set(KORVATH_MSI_COMPATIBILITY_GUID b9a4c81e-e151-45dc-9466-cbf068add5ef CACHE INTERNAL "")
  # The user's key: one view for 32-bit and 64-bit programs alike (HKLM would be redirected
  # to the 32-bit view on 64-bit Windows).
  set(KORVATH_MSI_COMPATIBILITY_ROOT HKCU CACHE INTERNAL "")
  # Beside the 64-bit product's entries, never over them.
  set(KORVATH_MSI_MENU_FOLDER "korvath (32-bit)" CACHE INTERNAL "")
  set(KORVATH_MSI_WINDOWED_SHORTCUT "korvath (32-bit)" CACHE INTERNAL "")
  set(KORVATH_MSI_FULLSCREEN_SHORTCUT "korvath (32-bit, full screen)" CACHE INTERNAL "")
endif()
set(KORVATH_BITS_SUFFIX "${suffix}" CACHE INTERNAL "")
set(KORVATH_ZIP_NAME korvath-windows${suffix}.zip CACHE INTERNAL "")
set(KORVATH_MSI_NAME korvath-${PROJECT_VERSION}${suffix}.msi CACHE INTERNAL "")
