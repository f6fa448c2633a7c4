# Helpers shared by the folders' CMakeLists.

# kv_library(<target> [QT] SOURCES ... [LIBS ...])
# A static library for one source folder. Its folder is on the include path of every user,
# so code includes headers as "rtl/StringList.h" style paths relative to the repository root.
function(kv_library target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  # A folder may still hold only headers; a static library needs one object.
  set(kv_empty "${CMAKE_BINARY_DIR}/generated/kv_empty.cpp")
  if(NOT EXISTS "${kv_empty}")
    file(WRITE "${kv_empty}" "// intentionally empty\n")
  endif()
  add_library(${target} STATIC ${ARG_SOURCES} "${kv_empty}")
  target_include_directories(${target} PUBLIC "${CMAKE_SOURCE_DIR}" "${CMAKE_BINARY_DIR}/generated")
  if(ARG_LIBS)
    target_link_libraries(${target} PUBLIC ${ARG_LIBS})
  endif()
endfunction()

# kv_test(<name> SOURCES ... [LIBS ...] [NO_ONE_PROCESS])
# One GoogleTest executable; every test in it runs under the offscreen Qt platform, in a
# process of its own. The whole program also runs once as one process (<name>.one_process,
# label one-process), as it runs by hand: a test that leaves something behind for the tests
# after it fails there. NO_ONE_PROCESS leaves that out where it would cost the suite too much
# (the run of the suite at eight in parallel longer by more than some twenty seconds).
function(kv_test name)
  cmake_parse_arguments(ARG "NO_ONE_PROCESS" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE kv_testsupport GTest::gmock ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
  add_dependencies(${name} kv_test_samples)
  set(environment "QT_QPA_PLATFORM=offscreen;KURVEX_BIN_DIR=${KURVEX_BIN_DIR};KURVEX_FIXTURES=${CMAKE_SOURCE_DIR}/tests/fixtures;KURVEX_SOURCE_DIR=${CMAKE_SOURCE_DIR};KURVEX_SAMPLES=${KURVEX_TEST_SAMPLES}")
  # The listing of a program's tests comes before any of them runs; on a busy machine it may
  # take long, and how long is no verdict: it waits minutes, not the five seconds it would.
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 600
    WORKING_DIRECTORY "${CMAKE_BINARY_DIR}/tests"
    PROPERTIES ENVIRONMENT "${environment}")
  if(NOT ARG_NO_ONE_PROCESS)
    add_test(NAME ${name}.one_process COMMAND ${name} WORKING_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
    # Each is one long test beside many short ones: started before the tests of no known cost
    # (a fresh build), and after those that took longer in the runs before.
    set_tests_properties(${name}.one_process PROPERTIES ENVIRONMENT "${environment}" LABELS one-process COST 20)
  endif()
endfunction()

# kv_bench(<name> SOURCES ... [LIBS ...])
function(kv_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE benchmark::benchmark ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench")
endfunction()

# kv_glob_library(<target> LIBS ...): a static library of every .h/.cpp in the calling folder.
function(kv_glob_library target)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.h" "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  kv_library(${target} SOURCES ${sources} LIBS ${ARG_LIBS})
endfunction()

# kv_glob_test(<name> LIBS ... [NO_ONE_PROCESS]): one test program of every .cpp in the calling folder.
function(kv_glob_test name)
  cmake_parse_arguments(ARG "NO_ONE_PROCESS" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.h" "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  set(one_process)
  if(ARG_NO_ONE_PROCESS)
    set(one_process NO_ONE_PROCESS)
  endif()
  kv_test(${name} SOURCES ${sources} LIBS ${ARG_LIBS} ${one_process})
endfunction()
