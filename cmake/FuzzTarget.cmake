# The init message fuzz target needs Clang's libFuzzer, whatever compiler builds the
# rest. A sub-build of this same tree with clang++ makes it (core included, with the
# fuzzer's instrumentation and ASan/UBSan), and ctest runs it for a fixed number of
# inputs from the seed corpus in tests/fuzz/corpus. Without clang++ it is left out.
find_program(VESKO_CLANGXX NAMES clang++ clang++-14)
if(NOT VESKO_CLANGXX)
  message(STATUS "clang++ not found: the init message fuzz target is not built")
  return()
endif()

include(ExternalProject)
set(fuzz_dir "${CMAKE_BINARY_DIR}/fuzz")
ExternalProject_Add(fuzz_build
  SOURCE_DIR "${CMAKE_SOURCE_DIR}"
  BINARY_DIR "${fuzz_dir}"
  CMAKE_ARGS -DCMAKE_CXX_COMPILER=${VESKO_CLANGXX} -DCMAKE_BUILD_TYPE=RelWithDebInfo
             -DVESKO_FUZZ_ONLY=ON -DBUILD_TESTING=OFF -DVESKO_WERROR=${VESKO_WERROR}
  BUILD_COMMAND ${CMAKE_COMMAND} --build "${fuzz_dir}" --target init_message_fuzz --parallel 2
  INSTALL_COMMAND ""
  BUILD_ALWAYS TRUE
  BUILD_BYPRODUCTS "${fuzz_dir}/init_message_fuzz")

# New inputs the fuzzer finds go to the build tree; the seeds in the repo stay as they are.
file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/fuzz-corpus")
add_test(NAME init_message_fuzz
         COMMAND "${fuzz_dir}/init_message_fuzz" -runs=50000 -max_len=4096 -seed=1
                 "${CMAKE_BINARY_DIR}/fuzz-corpus" "${CMAKE_SOURCE_DIR}/tests/fuzz/corpus")
set_tests_properties(init_message_fuzz PROPERTIES LABELS fuzz)
