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
  # vptr checks need type information, which our -fno-rtti libraries do not carry.
  set(VORN_SANITIZERS -fsanitize=address,undefined -fno-sanitize=vptr -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  # The benchmarks build a tree of their own without sanitizers and optimised like the firmware (-O2): the
  # sanitizers' allocator maps every large buffer afresh, which would weigh on the large cases alone.
  option(VORN_SANITIZE "Build the host tree with the address and undefined-behaviour sanitizers" ON)
  if(VORN_SANITIZE)
    add_compile_options(-g -O1 ${VORN_SANITIZERS})
    add_link_options(${VORN_SANITIZERS})
  else()
    add_compile_options(-g -O2)
  endif()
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

# vorn_efi_driver(name SOURCES ... [DEPS ...] [HII file] [ENTRY symbol] [FLASH key])
# Firmware: links the sources static-pie over cmake/efi.lds into ${name}.elf (kept for gdb) and turns it into
# ${name}.efi, a PE32+ boot-service driver, with tools/elf2pe.py; HII names a string package list to carry as the
# image's "HII" resource. ENTRY is the image entry (the runtime's VornEfiEntry by default). FLASH names the
# driver's file in tools/layout.py: the flash image then takes it. The target ${name}_efi builds the .efi, whose
# path is the target property VORN_EFI of ${name}.
# Host: the sources become a static library ${name} (with DEPS), so that unit tests can run the driver's code
# over the fake UEFI; no image is made.
function(vorn_efi_driver name)
  cmake_parse_arguments(ARG "" "HII;ENTRY;FLASH" "SOURCES;DEPS" ${ARGN})
  if(NOT VORN_TARGET STREQUAL "firmware")
    vorn_library(${name} SOURCES ${ARG_SOURCES} DEPS ${ARG_DEPS})
    return()
  endif()
  if(NOT ARG_ENTRY)
    set(ARG_ENTRY VornEfiEntry)
  endif()
  set(elf ${CMAKE_CURRENT_BINARY_DIR}/${name}.elf)
  set(efi ${CMAKE_CURRENT_BINARY_DIR}/${name}.efi)
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES OUTPUT_NAME ${name}.elf SUFFIX "" VORN_EFI ${efi}
                                           LINK_DEPENDS ${VORN_ROOT}/cmake/efi.lds)
  target_compile_options(${name} PRIVATE ${VORN_WARNINGS})
  target_link_options(${name} PRIVATE -nostdlib -static-pie -Wl,--gc-sections -Wl,-T,${VORN_ROOT}/cmake/efi.lds
                      -Wl,-e,${ARG_ENTRY} -Wl,-z,max-page-size=0x1000 -Wl,-z,noexecstack -Wl,--build-id=none
                      -Wl,--no-undefined -Wl,--fatal-warnings)
  if(ARG_DEPS)
    target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  endif()
  set(hii_args "")
  set(hii_deps "")
  if(ARG_HII)
    set(hii_args --hii ${ARG_HII})
    set(hii_deps ${ARG_HII})
  endif()
  add_custom_command(OUTPUT ${efi}
    COMMAND ${VORN_PYTHON} ${VORN_ROOT}/tools/elf2pe.py ${hii_args} ${elf} ${efi}
    DEPENDS ${name} ${VORN_ROOT}/tools/elf2pe.py ${hii_deps}
    COMMENT "PE32+ image ${name}.efi" VERBATIM)
  add_custom_target(${name}_efi ALL DEPENDS ${efi})
  if(ARG_FLASH)
    set_property(GLOBAL APPEND PROPERTY VORN_FLASH_FILES "${ARG_FLASH}=${name}")
  endif()
endfunction()
