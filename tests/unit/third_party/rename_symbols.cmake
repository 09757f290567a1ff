# Copies a static library with every symbol it defines renamed PREFIX<name>, so that the firmware's C library can
# be linked into a Linux test beside the system's C library and called there by the new names. The sanitizers'
# own symbols keep their names, since their runtime looks for them.
# Arguments: -DNM=... -DOBJCOPY=... -DINPUT=... -DOUTPUT=... -DPREFIX=...
execute_process(COMMAND ${NM} -g --defined-only ${INPUT} OUTPUT_VARIABLE listing COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "\n" ";" lines "${listing}")
set(map "")
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9a-f]+ [A-Z] ([A-Za-z_][A-Za-z0-9_.]*)$")
    set(symbol ${CMAKE_MATCH_1})
    if(NOT symbol MATCHES "^_*(asan|ubsan|odr_asan|sanitizer)")
      string(APPEND map "${symbol} ${PREFIX}${symbol}\n")
    endif()
  endif()
endforeach()
file(WRITE ${OUTPUT}.map "${map}")
execute_process(COMMAND ${OBJCOPY} --redefine-syms=${OUTPUT}.map ${INPUT} ${OUTPUT} COMMAND_ERROR_IS_FATAL ANY)
