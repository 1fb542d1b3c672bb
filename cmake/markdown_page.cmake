# An HTML page of one of the kit's Markdown documents, for a reader who double-clicks it in the
# Windows zip: tables rendered by cmark-gfm, the links between the documents pointing at their
# pages, and each heading given the id that GitHub gives it, so the guide's own links work.
# cmake -DCMARK=<cmark-gfm> -DIN=<document.md> -DOUT=<page.html> -DTITLE=<title> -P markdown_page.cmake
cmake_minimum_required(VERSION 3.25)

file(READ "${IN}" text)
# The zip holds the pages side by side.
string(REPLACE "](docs/translating.md" "](translating.html" text "${text}")
string(REPLACE "](translating.md" "](translating.html" text "${text}")
string(REPLACE "](../README.md" "](kit.html" text "${text}")
file(WRITE "${OUT}.md" "${text}")
execute_process(COMMAND "${CMARK}" --extension table --extension autolink "${OUT}.md"
                OUTPUT_VARIABLE body RESULT_VARIABLE result)
file(REMOVE "${OUT}.md")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${CMARK} failed on ${IN}: ${result}")
endif()

# The headings come in the same order in the page as in the text; indented code holds none.
string(REGEX MATCHALL "\n#+ [^\n]*" headings "\n${text}")
set(page "")
set(rest "${body}")
foreach(heading IN LISTS headings)
  string(REGEX REPLACE "^\n#+ " "" name "${heading}")
  string(TOLOWER "${name}" slug)
  string(REGEX REPLACE "[^a-z0-9 _-]" "" slug "${slug}")
  string(REPLACE " " "-" slug "${slug}")
  string(REGEX MATCH "<h[1-6]>" tag "${rest}")
  if(tag STREQUAL "")
    message(FATAL_ERROR "${IN}: no heading in the page for \"${name}\"")
  endif()
  string(FIND "${rest}" "${tag}" at)
  string(SUBSTRING "${rest}" 0 ${at} before)
  string(SUBSTRING "${tag}" 2 1 level)
  math(EXPR after "${at} + 4")
  string(SUBSTRING "${rest}" ${after} -1 rest)
  string(APPEND page "${before}<h${level} id=\"${slug}\">")
endforeach()
string(APPEND page "${rest}")

file(WRITE "${OUT}" "<!DOCTYPE html>
<html lang=\"en\">
<head>
<meta charset=\"utf-8\">
<title>${TITLE}</title>
<style>
body { max-width: 60em; margin: 1em auto; padding: 0 1em; font-family: sans-serif; line-height: 1.4; }
table { border-collapse: collapse; margin: 0.5em 0; }
th, td { border: 1px solid #999; padding: 0.2em 0.5em; vertical-align: top; }
pre { background: #f4f4f4; padding: 0.5em; overflow-x: auto; }
</style>
</head>
<body>
${page}</body>
</html>
")
