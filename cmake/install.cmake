# What `cmake --install` and the packages hold: the programs and what a translator reads. The
# stand-in builder and the test programs stay in the build folder.
include(GNUInstallDirs)

set(talv_programs talv-patch talv-mix talv-edition)
set(talv_guide ${PROJECT_SOURCE_DIR}/docs/translating.md)

if(WIN32)
  # A Windows zip unpacks to one folder with the programs and their documents side by side. A
  # double click opens what a reader wants: the README and the guide as HTML pages (made from
  # the Markdown at build time), the licence as a .txt with CR LF line ends.
  set(talv_bindir .)
  set(talv_docdir .)
  find_program(TALV_CMARK_GFM cmark-gfm REQUIRED)
  # Its README is written for those who use the kit; the source README, for those who build
  # and change it, comes along as kit.html.
  set(talv_pages ${CMAKE_BINARY_DIR}/README.html ${CMAKE_BINARY_DIR}/kit.html
                 ${CMAKE_BINARY_DIR}/translating.html)
  foreach(document IN ITEMS "docs/users.md|README.html|Talvoren English kit"
                            "README.md|kit.html|Talvoren English kit: the programs"
                            "docs/translating.md|translating.html|Translating Talvoren")
    string(REPLACE "|" ";" parts "${document}")
    list(GET parts 0 source)
    list(GET parts 1 page)
    list(GET parts 2 title)
    add_custom_command(
      OUTPUT ${CMAKE_BINARY_DIR}/${page}
      COMMAND ${CMAKE_COMMAND} -DCMARK=${TALV_CMARK_GFM} -DIN=${PROJECT_SOURCE_DIR}/${source}
              -DOUT=${CMAKE_BINARY_DIR}/${page} "-DTITLE=${title}"
              -P ${PROJECT_SOURCE_DIR}/cmake/markdown_page.cmake
      DEPENDS ${PROJECT_SOURCE_DIR}/${source} ${PROJECT_SOURCE_DIR}/cmake/markdown_page.cmake
      COMMENT "Making ${page}"
      VERBATIM)
  endforeach()
  add_custom_target(talv_pages ALL DEPENDS ${talv_pages})
  set(talv_texts ${talv_pages} ${CMAKE_BINARY_DIR}/LICENSE.txt)
  # Written when installing (cpack installs too, but builds nothing), so a package always holds
  # the current text.
  install(CODE "
    include(\"${PROJECT_SOURCE_DIR}/cmake/crlf.cmake\")
    talv_copy_crlf(\"${PROJECT_SOURCE_DIR}/LICENSE\" \"${CMAKE_BINARY_DIR}/LICENSE.txt\")")
  install(FILES ${talv_texts} DESTINATION ${talv_docdir})
else()
  set(talv_bindir ${CMAKE_INSTALL_BINDIR})
  set(talv_docdir ${CMAKE_INSTALL_DOCDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE ${talv_guide}
          DESTINATION ${talv_docdir})
endif()

install(TARGETS ${talv_programs} RUNTIME DESTINATION ${talv_bindir})
