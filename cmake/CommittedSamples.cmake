# Puts the samples as git holds them (committed, or staged for the next commit) into OUT, the
# folder the tests take them from: a user who opened a sample in the source tree and saved it
# changed that working file, not what the tests read. Outside a git work tree (an unpacked
# archive of the sources) the files are taken as they are.
#   cmake -DSOURCE=<source tree> -DOUT=<folder> -P CommittedSamples.cmake
# Files that did not change are left alone, so a test reading one while this runs reads it whole.
cmake_minimum_required(VERSION 3.25)

set(stage "${OUT}.new")
file(REMOVE_RECURSE "${stage}")
file(MAKE_DIRECTORY "${stage}")

set(from_git FALSE)
find_program(KV_GIT git)
if(KV_GIT)
  execute_process(COMMAND "${KV_GIT}" -C "${SOURCE}" ls-files -z -- samples
                  COMMAND "${KV_GIT}" -C "${SOURCE}" checkout-index --stdin -z -f "--prefix=${stage}/"
                  RESULTS_VARIABLE results ERROR_VARIABLE errors)
  if(results STREQUAL "0;0" AND EXISTS "${stage}/samples")
    set(from_git TRUE)
  elseif(EXISTS "${SOURCE}/.git")
    message(WARNING "The samples are taken from the working files: git could not give them (${errors})")
  endif()
endif()
if(NOT from_git)
  file(REMOVE_RECURSE "${stage}")
  file(MAKE_DIRECTORY "${stage}")
  file(COPY "${SOURCE}/samples" DESTINATION "${stage}")
endif()

file(MAKE_DIRECTORY "${OUT}")
file(GLOB wanted RELATIVE "${stage}/samples" "${stage}/samples/*")
file(GLOB present RELATIVE "${OUT}" "${OUT}/*")
foreach(name IN LISTS present)
  if(NOT name IN_LIST wanted)
    file(REMOVE_RECURSE "${OUT}/${name}")
  endif()
endforeach()
foreach(name IN LISTS wanted)
  file(COPY_FILE "${stage}/samples/${name}" "${OUT}/${name}" ONLY_IF_DIFFERENT)
endforeach()
file(REMOVE_RECURSE "${stage}")
