# The files that the Windows build leaves out until they have their Windows
# implementation: they call POSIX directly. Their unit tests, the unit tests
# that need the board files of the whole-program fixture, and the
# whole-program tests are left out with them.
set(QUORVALE_WINDOWS_PENDING
  common/directory_lock common/directory_swap common/fault_hook common/files common/paths
  common/text_copy common/text_reader common/transaction common/unique_fd run/board_check
  run/run_record show/terminal)
foreach(name ${QUORVALE_WINDOWS_PENDING})
  list(FILTER QUORVALE_ALL_SOURCES EXCLUDE REGEX "/src/${name}(_test)?\\.cpp$")
endforeach()
