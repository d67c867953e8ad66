# A small program that drives the Secret Service back end inside the private sessions the tests start
# (".cc" keeps it out of the test executable's own sources).
add_executable(keychain_probe ${CMAKE_CURRENT_LIST_DIR}/keychain_probe.cc)
target_link_libraries(keychain_probe PRIVATE platform)
add_dependencies(${suite} keychain_probe Pondrel)
target_compile_definitions(${suite} PRIVATE KEYCHAIN_PROBE_PATH="$<TARGET_FILE:keychain_probe>")
