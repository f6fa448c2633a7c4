# Sets KURVEX_LIBZIP_SONAME to the run-time name of the archive library (libzip.so.<major>),
# which the program loads when it first opens an archive instead of linking it.
include_guard(GLOBAL)
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET GLOBAL libzip)
find_library(KURVEX_LIBZIP_FILE NAMES zip HINTS ${LIBZIP_LIBRARY_DIRS} REQUIRED)
file(REAL_PATH "${KURVEX_LIBZIP_FILE}" kv_libzip_real)
get_filename_component(kv_libzip_name "${kv_libzip_real}" NAME)
if(NOT kv_libzip_name MATCHES "^(libzip\\.so\\.[0-9]+)")
  message(FATAL_ERROR "cannot tell the run-time name of ${KURVEX_LIBZIP_FILE} (${kv_libzip_name})")
endif()
set(KURVEX_LIBZIP_SONAME "${CMAKE_MATCH_1}" CACHE INTERNAL "run-time name of the archive library")
