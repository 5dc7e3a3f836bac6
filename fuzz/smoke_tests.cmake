# Included by the top CMakeLists.txt when TARSEL_FUZZ is on (make check):
# builds the fuzz harnesses with clang as a project of their own in
# <build>/fuzz, and registers a CTest smoke test per harness that replays
# its regression inputs and fuzzes it for a few seconds from its seeds.
find_program(TARSEL_CLANGXX NAMES clang++ clang++-14)
if(NOT TARSEL_CLANGXX)
  message(FATAL_ERROR "TARSEL_FUZZ needs clang++ (Debian: apt-get install clang libclang-rt-14-dev)")
endif()
include(ExternalProject)
ExternalProject_Add(fuzz_harnesses
  SOURCE_DIR ${CMAKE_SOURCE_DIR}/fuzz
  BINARY_DIR ${CMAKE_BINARY_DIR}/fuzz
  CMAKE_ARGS -DCMAKE_CXX_COMPILER=${TARSEL_CLANGXX} -DCMAKE_BUILD_TYPE=RelWithDebInfo
  BUILD_ALWAYS ON
  INSTALL_COMMAND "")
set(TARSEL_FUZZ_SMOKE_SECONDS 3 CACHE STRING "Seconds each fuzz smoke test fuzzes")
foreach(harness deck dc_reader ramp_reader ac_reader rules)
  add_test(NAME fuzz/${harness}
    COMMAND sh ${CMAKE_SOURCE_DIR}/fuzz/run.sh ${CMAKE_BINARY_DIR}/fuzz ${harness}
      ${TARSEL_FUZZ_SMOKE_SECONDS})
  set_tests_properties(fuzz/${harness} PROPERTIES LABELS "fuzz" TIMEOUT 300)
endforeach()
