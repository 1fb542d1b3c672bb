# One interface target carries the warning set, so every target of the kit builds the same way.
add_library(talv_warnings INTERFACE)
target_compile_options(talv_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
  -Wno-sign-conversion)
if(TALV_WERROR)
  target_compile_options(talv_warnings INTERFACE -Werror)
endif()
