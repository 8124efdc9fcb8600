# The libraries of the Windows cross-build (`make windows`), in the variables
# and targets that the Linux build gets from Debian's packages:
# - nlohmann's JSON library and xxHash are headers of the build machine's
#   Debian packages (nlohmann-json3-dev, libxxhash-dev), copied into the
#   build tree so that no other header of the build machine is seen; xxHash
#   is compiled in (XXH_INLINE_ALL) instead of linked;
# - libansilove's header (libansilove-dev) only declares the functions that
#   the web export looks up in a libansilove DLL when one is present;
# - SQLite is compiled from its amalgamation, made by
#   scripts/sqlite-amalgamation.sh from Debian's source package into
#   QUORVALE_SQLITE_AMALGAMATION.
set(QUORVALE_HOST_INCLUDE /usr/include CACHE PATH "Where the build machine's header-only libraries are")
set(QUORVALE_SQLITE_AMALGAMATION "" CACHE PATH "Directory holding sqlite3.c and sqlite3.h")
set(QUORVALE_WINDOWS_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
foreach(header nlohmann xxhash.h ansilove.h)
  if(NOT EXISTS ${QUORVALE_HOST_INCLUDE}/${header})
    message(FATAL_ERROR "${QUORVALE_HOST_INCLUDE}/${header} not found: install nlohmann-json3-dev, libxxhash-dev and libansilove-dev")
  endif()
  file(COPY ${QUORVALE_HOST_INCLUDE}/${header} DESTINATION ${QUORVALE_WINDOWS_HEADERS})
endforeach()
if(NOT EXISTS ${QUORVALE_SQLITE_AMALGAMATION}/sqlite3.c)
  message(FATAL_ERROR "SQLite's amalgamation not found in '${QUORVALE_SQLITE_AMALGAMATION}': make it with scripts/sqlite-amalgamation.sh DIR and pass -DQUORVALE_SQLITE_AMALGAMATION=DIR (make windows does both)")
endif()

# What the find_package, find_path and find_library calls of CMakeLists.txt
# then find: a package file of the copied JSON headers, the copied headers,
# an interface library that compiles xxHash in and the SQLite library.
file(WRITE ${QUORVALE_WINDOWS_HEADERS}/nlohmann_jsonConfig.cmake
"if(NOT TARGET nlohmann_json::nlohmann_json)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES \"${QUORVALE_WINDOWS_HEADERS}\")
endif()
")
file(WRITE ${QUORVALE_WINDOWS_HEADERS}/nlohmann_jsonConfigVersion.cmake
     "set(PACKAGE_VERSION 3.11)\nset(PACKAGE_VERSION_COMPATIBLE TRUE)\n")
set(nlohmann_json_DIR ${QUORVALE_WINDOWS_HEADERS} CACHE PATH "" FORCE)

add_library(quorvale_xxhash INTERFACE)
target_compile_definitions(quorvale_xxhash INTERFACE XXH_INLINE_ALL)

enable_language(C)
add_library(quorvale_sqlite3 STATIC ${QUORVALE_SQLITE_AMALGAMATION}/sqlite3.c)
# SQLite's own code is not held to the project's warnings.
target_compile_options(quorvale_sqlite3 PRIVATE -w)
target_compile_definitions(quorvale_sqlite3 PRIVATE SQLITE_THREADSAFE=1 SQLITE_OMIT_LOAD_EXTENSION)

set(ANSILOVE_INCLUDE_DIR ${QUORVALE_WINDOWS_HEADERS} CACHE PATH "" FORCE)
# Looked up at run time in a DLL, never linked.
set(ANSILOVE_LIBRARY ansilove.dll CACHE STRING "" FORCE)
set(XXHASH_INCLUDE_DIR ${QUORVALE_WINDOWS_HEADERS} CACHE PATH "" FORCE)
set(XXHASH_LIBRARY quorvale_xxhash CACHE STRING "" FORCE)
set(SQLITE3_INCLUDE_DIR ${QUORVALE_SQLITE_AMALGAMATION} CACHE PATH "" FORCE)
set(SQLITE3_LIBRARY quorvale_sqlite3 CACHE STRING "" FORCE)

# One program that needs no DLL of MinGW's: the C++ and C runtimes and the
# threads library are linked in, offsets are 64-bit everywhere, and the
# Windows headers declare the calls of Windows 7 and later.
add_compile_definitions(_FILE_OFFSET_BITS=64 _WIN32_WINNT=0x0601 WIN32_LEAN_AND_MEAN NOMINMAX UNICODE _UNICODE)
add_link_options(-static -static-libgcc -static-libstdc++)
