# Fails the build when FILE is larger than LIMIT bytes (cmake -DFILE=... -DLIMIT=... -P CheckSize.cmake).
# The release promises an upper bound on the driver's size; a build that passes it stops here.
file(SIZE "${FILE}" size)
if(size GREATER LIMIT)
  message(FATAL_ERROR "${FILE} is ${size} bytes, over its limit of ${LIMIT} bytes")
endif()
