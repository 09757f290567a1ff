# uthash: header-only hash tables, from the distribution's uthash-dev. The headers are copied into the build tree so
# that the include folder is one of its own, usable also where the system's headers are not searched.
find_path(VORN_UTHASH_DIR uthash.h PATHS /usr/include NO_DEFAULT_PATH)
if(NOT VORN_UTHASH_DIR)
  message(FATAL_ERROR "uthash.h not found: install uthash-dev (tools/deps.sh does)")
endif()
set(uthash_include ${CMAKE_CURRENT_BINARY_DIR}/uthash/include)
foreach(header uthash.h utlist.h utarray.h)
  configure_file(${VORN_UTHASH_DIR}/${header} ${uthash_include}/${header} COPYONLY)
endforeach()
add_library(vorn_uthash INTERFACE)
target_include_directories(vorn_uthash SYSTEM INTERFACE ${uthash_include})
add_library(vorn::uthash ALIAS vorn_uthash)
