# Build helpers shared by every folder: one place for flags, libraries, drivers and tests.

find_program(VORN_CCACHE ccache)
if(VORN_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_C_COMPILER_LAUNCHER ${VORN_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${VORN_CCACHE})
endif()

# Flags that make type sizes and layouts the same in the firmware and on Linux.
set(VORN_FREESTANDING_FLAGS
  -fpie -mno-red-zone -fno-stack-protector -fvisibility=hidden
  -ffunction-sections -fdata-sections -fno-asynchronous-unwind-tables)
set(VORN_CXX_ONLY_FLAGS -fno-exceptions -fno-rtti -fno-threadsafe-statics)
set(VORN_WARNINGS -Wall -Wextra -Werror -Wno-missing-field-initializers)

if(VORN_TARGET STREQUAL "firmware")
  add_compile_definitions(VORN_FIRMWARE=1)
  add_compile_options(${VORN_FREESTANDING_FLAGS} -O2 -g -ffreestanding)
  add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:${VORN_CXX_ONLY_FLAGS}>")
else()
  add_compile_definitions(VORN_HOST=1)
  set(VORN_SANITIZERS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_compile_options(-g -O1 ${VORN_SANITIZERS})
  add_link_options(${VORN_SANITIZERS})
endif()

include_directories(${VORN_ROOT}/include ${VORN_ROOT})

# vorn_library(name SOURCES ... [DEPS ...]): a static library of our own code, warnings as errors.
function(vorn_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${VORN_WARNINGS})
  if(NOT VORN_TARGET STREQUAL "firmware")
    target_compile_options(${name} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:${VORN_CXX_ONLY_FLAGS}>")
  endif()
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
endfunction()

# vorn_unit_test(name SOURCES ... [DEPS ...]): a GoogleTest binary registered with CTest (host only).
function(vorn_unit_test name)
  if(VORN_TARGET STREQUAL "firmware")
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  find_package(GTest REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${VORN_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endfunction()
