# What `cmake --install` and the packages hold: the programs and what a translator reads. The
# stand-in builder and the test programs stay in the build folder.
include(GNUInstallDirs)

set(talv_programs talv-patch talv-mix talv-edition)
set(talv_guide ${PROJECT_SOURCE_DIR}/docs/translating.md)

if(WIN32)
  # A Windows zip unpacks to one folder with the programs and their documents side by side;
  # the text files a Windows reader double-clicks get CR LF line ends and a .txt name.
  set(talv_bindir .)
  set(talv_docdir .)
  set(talv_texts ${CMAKE_BINARY_DIR}/README.txt ${CMAKE_BINARY_DIR}/LICENSE.txt)
  # Written when installing (cpack installs too, but builds nothing), so a package always holds
  # the current text.
  install(CODE "
    include(\"${PROJECT_SOURCE_DIR}/cmake/crlf.cmake\")
    talv_copy_crlf(\"${PROJECT_SOURCE_DIR}/README.md\" \"${CMAKE_BINARY_DIR}/README.txt\")
    talv_copy_crlf(\"${PROJECT_SOURCE_DIR}/LICENSE\" \"${CMAKE_BINARY_DIR}/LICENSE.txt\")")
else()
  set(talv_bindir ${CMAKE_INSTALL_BINDIR})
  set(talv_docdir ${CMAKE_INSTALL_DOCDIR})
  set(talv_texts ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE)
endif()

install(TARGETS ${talv_programs} RUNTIME DESTINATION ${talv_bindir})
install(FILES ${talv_texts} ${talv_guide} DESTINATION ${talv_docdir})
