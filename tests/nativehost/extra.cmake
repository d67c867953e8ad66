# The host's process tests run the built programs.
add_dependencies(${suite} PondrelNativeHost Pondrel)

# The frame reader and reply under libFuzzer, which needs clang; run for a bounded time by ctest.
set(PONDREL_FUZZ_SECONDS 30 CACHE STRING "How long ctest fuzzes the native host's frame handling")
find_program(PONDREL_CLANGXX NAMES clang++ clang++-14)
if(PONDREL_CLANGXX)
  set(_host ${CMAKE_SOURCE_DIR}/PondrelNativeHost)
  set(_fuzzer ${CMAKE_BINARY_DIR}/fuzz/native_host_fuzzer)
  add_custom_command(OUTPUT ${_fuzzer}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/fuzz
    COMMAND ${PONDREL_CLANGXX} -std=c++20 -g -O1 -Wall -Wextra
            -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
            -I${_host} ${_host}/fuzz/FrameFuzzer.cpp ${_host}/NativeMessaging.cpp -o ${_fuzzer}
    DEPENDS ${_host}/fuzz/FrameFuzzer.cpp ${_host}/NativeMessaging.cpp ${_host}/NativeMessaging.h
    COMMENT "Building the native host's frame fuzzer"
    VERBATIM)
  add_custom_target(native_host_fuzzer ALL DEPENDS ${_fuzzer})
  add_test(NAME NativeHostFrameFuzzer
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/run-fuzzer.sh ${_fuzzer}
                   ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/corpus ${CMAKE_BINARY_DIR}/fuzz/run ${PONDREL_FUZZ_SECONDS})
  math(EXPR _fuzz_timeout "${PONDREL_FUZZ_SECONDS} + 120")
  set_tests_properties(NativeHostFrameFuzzer PROPERTIES LABELS fuzz TIMEOUT ${_fuzz_timeout})
else()
  message(WARNING "clang++ not found: the native host's frame fuzzer is not built")
endif()

# A real Chromium starts the host for an extension (skipped when Chromium is not installed).
foreach(_state IN ITEMS running not-running)
  add_test(NAME NativeHostInChromium.${_state}
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/chromium-check.sh $<TARGET_FILE:PondrelNativeHost> ${_state})
  set_tests_properties(NativeHostInChromium.${_state} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
endforeach()
