# The tests of the Windows build (make windows-test), run under Wine by
# ctest (scripts/wine-run.sh as the emulator).
# GoogleTest is built from the sources of Debian's libgtest-dev
# (/usr/src/googletest) with the cross compiler.
#
# Left out, each list with its reason:
# - QUORVALE_WINDOWS_PENDING (cmake/windows_pending.cmake): the files
#   without a Windows implementation yet, with their unit tests;
# - the unit tests that build boards with the whole-program fixture
#   (tests/program_fixture.h), and the whole-program tests: they need the
#   program, which links only once nothing is pending.
set(QUORVALE_GOOGLETEST_SOURCE /usr/src/googletest/googletest CACHE PATH "GoogleTest's sources")
if(NOT EXISTS ${QUORVALE_GOOGLETEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest's sources not found in ${QUORVALE_GOOGLETEST_SOURCE}: install the Debian package libgtest-dev")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${QUORVALE_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# The unit tests that run on Windows: those of the modules with nothing
# pending under them. The list grows as the port does.
set(QUORVALE_WINDOWS_UNIT_TESTS
  bulletin/display_codes callerlog/event_state callerlog/log_words common/ansi_grid
  common/count common/cp437 common/exchange_sort common/html
  common/local_time common/name_index common/text_fields common/text fs/directory_lock
  fs/host_file fs/host_library fs/path_rules fs/paths publish/bulletin_screens
  publish/dashboard_page publish/site_pages
  run/program_arguments show/ansi_sgr show/show_render)
list(TRANSFORM QUORVALE_WINDOWS_UNIT_TESTS PREPEND "${CMAKE_SOURCE_DIR}/src/")
list(TRANSFORM QUORVALE_WINDOWS_UNIT_TESTS APPEND "_test.cpp")

# Every test program runs under Wine in a prefix of the build tree.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/scripts/wine-run.sh ${CMAKE_BINARY_DIR}/wine)

enable_testing()
add_executable(quorvale_tests ${QUORVALE_WINDOWS_UNIT_TESTS})
target_include_directories(quorvale_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(quorvale_tests PRIVATE quorvale_core gtest gtest_main)
include(GoogleTest)
set(QUORVALE_TEST_TIMEOUT 1200)
gtest_discover_tests(quorvale_tests DISCOVERY_TIMEOUT 120
                     PROPERTIES TIMEOUT ${QUORVALE_TEST_TIMEOUT})
