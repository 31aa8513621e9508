# Stages the shipped files of data/ into the installation tree without
# losing a user's edit of a staged copy (a game-mode port moved off a busy
# one, say). A copy of what was last shipped is kept beside the tree: a staged
# file still equal to it takes the new shipped file; one the user changed is
# kept, and the build says so.
#   cmake -DSOURCE=<data folder> -DTARGET=<share folder> -DSHIPPED=<folder of the last shipped copies> -P stage-data.cmake
file(GLOB_RECURSE shipped RELATIVE "${SOURCE}" "${SOURCE}/*")
foreach(name IN LISTS shipped)
  set(from "${SOURCE}/${name}")
  set(to "${TARGET}/${name}")
  set(last "${SHIPPED}/${name}")
  set(take TRUE)
  if(EXISTS "${to}")
    file(SHA256 "${to}" staged_hash)
    file(SHA256 "${from}" new_hash)
    if(staged_hash STREQUAL new_hash)
      set(take FALSE)
    elseif(EXISTS "${last}")
      file(SHA256 "${last}" last_hash)
      if(NOT staged_hash STREQUAL last_hash)
        set(take FALSE)
        message(STATUS "Kept your edit of ${to}; the shipped file is ${from}")
      endif()
    endif()
  endif()
  # COPY_FILE, not COPY: COPY skips a file whose time stamp matches.
  if(take)
    get_filename_component(folder "${to}" DIRECTORY)
    file(MAKE_DIRECTORY "${folder}")
    file(COPY_FILE "${from}" "${to}")
  endif()
  get_filename_component(lastFolder "${last}" DIRECTORY)
  file(MAKE_DIRECTORY "${lastFolder}")
  file(COPY_FILE "${from}" "${last}")
endforeach()
