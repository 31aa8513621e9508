# The staging of shipped files keeps a user's edit of a staged copy and
# updates a copy the user left alone.
#   cmake -DSCRIPT=<stage-data.cmake> -DWORK=<empty folder> -P tst_stagedata.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/data/etc")
set(stage ${CMAKE_COMMAND} -DSOURCE=${WORK}/data -DTARGET=${WORK}/share -DSHIPPED=${WORK}/shipped -P ${SCRIPT})

function(expect file text)
  file(READ "${WORK}/share/${file}" got)
  if(NOT got STREQUAL text)
    message(FATAL_ERROR "${file}: expected '${text}', got '${got}'")
  endif()
endfunction()

file(WRITE "${WORK}/data/etc/gm.cfg" "Port=2002\n")
file(WRITE "${WORK}/data/etc/other.cfg" "A=1\n")
execute_process(COMMAND ${stage} RESULT_VARIABLE rc)
expect(etc/gm.cfg "Port=2002\n")

# The user moves the port; a later build keeps it.
file(WRITE "${WORK}/share/etc/gm.cfg" "Port=3002\n")
execute_process(COMMAND ${stage} RESULT_VARIABLE rc)
expect(etc/gm.cfg "Port=3002\n")

# A new shipped form: the edited file stays, the untouched one is updated.
file(WRITE "${WORK}/data/etc/gm.cfg" "Port=2002\nNew=1\n")
file(WRITE "${WORK}/data/etc/other.cfg" "A=2\n")
execute_process(COMMAND ${stage} RESULT_VARIABLE rc)
expect(etc/gm.cfg "Port=3002\n")
expect(etc/other.cfg "A=2\n")

# A staged file that was removed comes back, without a word.
file(REMOVE "${WORK}/share/etc/gm.cfg")
execute_process(COMMAND ${stage} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
expect(etc/gm.cfg "Port=2002\nNew=1\n")
if(out MATCHES "damaged")
  message(FATAL_ERROR "a removed file told as damaged: ${out}")
endif()

# The terminal kept a damaged staged file aside: the shipped file takes the
# empty place, and the build says so once, with the ports it brings.
file(WRITE "${WORK}/data/etc/gm.cfg"
     "[Address FxV1]\nAddress RT First=127.0.0.1\nPort RT First=2002\n[News Server]\nIP=127.0.0.1\nPort=2001\n")
execute_process(COMMAND ${stage} RESULT_VARIABLE rc)
file(RENAME "${WORK}/share/etc/gm.cfg" "${WORK}/share/etc/gm.cfg.broken")
execute_process(COMMAND ${stage} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
file(READ "${WORK}/data/etc/gm.cfg" shippedText)
expect(etc/gm.cfg "${shippedText}")
foreach(said "${WORK}/share/etc/gm.cfg.broken" "Address FxV1: Port RT First=2002" "News Server: Port=2001")
  string(FIND "${out}" "${said}" at)
  if(at LESS 0)
    message(FATAL_ERROR "the restaging does not say '${said}': ${out}")
  endif()
endforeach()
execute_process(COMMAND ${stage} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(out MATCHES "damaged")
  message(FATAL_ERROR "the restaging told again: ${out}")
endif()
