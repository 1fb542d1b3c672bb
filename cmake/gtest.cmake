# Native builds use the system GoogleTest; cross builds compile Debian's copy of its sources
# with the cross compiler.
if(CMAKE_CROSSCOMPILING)
  set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # Newer GoogleTest sources define the namespaced names themselves.
  if(NOT TARGET GTest::gtest)
    add_library(GTest::gtest ALIAS gtest)
    add_library(GTest::gtest_main ALIAS gtest_main)
  endif()
  # Listing the tests goes through the emulator, whose first start creates its prefix.
  set(TALV_DISCOVERY_TIMEOUT 180)
else()
  find_package(GTest REQUIRED)
  set(TALV_DISCOVERY_TIMEOUT 30)
endif()
include(GoogleTest)

# Test suites whose name ends in "Posix" (TEST(TrackLockPosix, ...)) only make sense on a POSIX
# system; they get the ctest label "posix", which the windows test preset leaves out. Suites
# whose name ends in "Slow" run for minutes; they get the label "slow", which the asan and
# windows presets leave out. The labels are set after the discovery, from the list of names it
# leaves behind.
set(TALV_POSIX_LABELS_SCRIPT [=[
foreach(talv_test IN LISTS @list@)
  if(talv_test MATCHES "^[A-Za-z0-9_]*Posix[./]")
    set_tests_properties("${talv_test}" PROPERTIES LABELS posix)
  endif()
  if(talv_test MATCHES "^[A-Za-z0-9_]*Slow[./]")
    set_tests_properties("${talv_test}" PROPERTIES LABELS slow TIMEOUT 600)
  endif()
endforeach()
]=])

# talv_add_test(name sources... LIBS libs...)
function(talv_add_test name)
  cmake_parse_arguments(T "" "" "LIBS" ${ARGN})
  add_executable(${name} ${T_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${T_LIBS} talv_test_support GTest::gtest_main talv_warnings)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT ${TALV_DISCOVERY_TIMEOUT}
    TEST_LIST ${name}_TESTS
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  string(REPLACE "@list@" "${name}_TESTS" labels "${TALV_POSIX_LABELS_SCRIPT}")
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake "${labels}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES
    ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
endfunction()
