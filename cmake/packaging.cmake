# The packages: a zip from the Windows build, a .tar.gz from the Linux one (package presets
# "windows" and "linux"), named with the kit's version and holding what cmake/install.cmake
# installs, stripped.
set(CPACK_PACKAGE_NAME talvoren-kit)
set(CPACK_PACKAGE_VENDOR "The Talvoren English kit authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Tools that turn the Talvoren data track into an English edition")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(talv_package_system windows-x64)
else()
  set(CPACK_GENERATOR TGZ)
  string(TOLOWER "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}" talv_package_system)
endif()
set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${talv_package_system})
include(CPack)
