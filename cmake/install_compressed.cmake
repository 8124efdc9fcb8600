# Run by `cmake --install` (and so by `make install` and CPack): installs
# the man page and the changelog compressed with `gzip -9n` (no name or time
# in the header, so that every install of a release holds the same bytes),
# as Debian keeps them. The changelog is filled in from
# packaging/changelog.in with the release and the maintainer. QUORVALE_SOURCE,
# QUORVALE_WORK, QUORVALE_MANDIR, QUORVALE_DOCDIR, QUORVALE_VERSION,
# QUORVALE_MAINTAINER and QUORVALE_RELEASE_DATE are set by CMakeLists.txt.
configure_file("${QUORVALE_SOURCE}/packaging/changelog.in" "${QUORVALE_WORK}/changelog" @ONLY)
set(compressed)
foreach(source "${QUORVALE_SOURCE}/doc/quorvale.1" "${QUORVALE_WORK}/changelog")
  get_filename_component(name "${source}" NAME)
  execute_process(COMMAND gzip -9n -c "${source}" OUTPUT_FILE "${QUORVALE_WORK}/${name}.gz"
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip could not compress ${source}")
  endif()
  list(APPEND compressed "${QUORVALE_WORK}/${name}.gz")
endforeach()
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${QUORVALE_MANDIR}/man1" TYPE FILE
     FILES "${QUORVALE_WORK}/quorvale.1.gz")
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${QUORVALE_DOCDIR}" TYPE FILE
     FILES "${QUORVALE_WORK}/changelog.gz")
