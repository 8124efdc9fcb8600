# The files that the Windows build leaves out until they have their Windows
# implementation: they call POSIX directly. Their unit tests, the unit tests
# that need the board files of the whole-program fixture, and the
# whole-program tests are left out with them.
set(QUORVALE_WINDOWS_PENDING
  fs/commit fs/directory_swap fs/files fs/hand_over fs/text_copy
  fs/unique_fd)
foreach(name ${QUORVALE_WINDOWS_PENDING})
  list(FILTER QUORVALE_ALL_SOURCES EXCLUDE REGEX "/src/${name}(_test)?\\.cpp$")
endforeach()
