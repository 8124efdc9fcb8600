# Run by `cmake --install` (and so by `make install` and CPack): fills in
# the cron line and the systemd units with the path of the program under the
# prefix of this install, and installs them beside the example
# configuration. QUORVALE_EXAMPLES_SOURCE, QUORVALE_EXAMPLES_WORK,
# QUORVALE_BINDIR and QUORVALE_DOCDIR are set by CMakeLists.txt.
set(QUORVALE_PROGRAM "${CMAKE_INSTALL_PREFIX}/${QUORVALE_BINDIR}/quorvale")
set(filled)
foreach(name quorvale.cron quorvale.service quorvale.timer)
  configure_file("${QUORVALE_EXAMPLES_SOURCE}/${name}.in" "${QUORVALE_EXAMPLES_WORK}/${name}" @ONLY)
  list(APPEND filled "${QUORVALE_EXAMPLES_WORK}/${name}")
endforeach()
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${QUORVALE_DOCDIR}/examples" TYPE FILE
     FILES ${filled})
