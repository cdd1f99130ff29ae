# Compiler settings shared by every target of the project.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_C_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
  set(CMAKE_CXX_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
endif()

add_library(zv_flags INTERFACE)
# Pixel and recording arithmetic must round the same way on every build, so
# the compiler may not fuse multiplies and adds behind our back.
target_compile_options(zv_flags INTERFACE -Wall -Wextra -ffp-contract=off -msse2)
if(ZV_SANITIZE)
  # GCC leaves float-to-integer overflow out of "undefined"; recorded coordinates reach it.
  target_compile_options(zv_flags INTERFACE -fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer
                         -fno-sanitize-recover=undefined,float-cast-overflow)
  target_link_options(zv_flags INTERFACE -fsanitize=address,undefined,float-cast-overflow)
  target_compile_definitions(zv_flags INTERFACE ZV_SANITIZED=1)
endif()
if(ZV_TSAN)
  target_compile_options(zv_flags INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(zv_flags INTERFACE -fsanitize=thread)
  target_compile_definitions(zv_flags INTERFACE ZV_SANITIZED=1)
endif()
if(ZV_BUILD_FUZZ)
  # The engine itself carries coverage and sanitizers so the fuzzers see into it.
  target_compile_options(zv_flags INTERFACE -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  target_link_options(zv_flags INTERFACE -fsanitize=address,undefined)
  target_compile_definitions(zv_flags INTERFACE ZV_SANITIZED=1 ZV_FUZZING=1)
endif()
