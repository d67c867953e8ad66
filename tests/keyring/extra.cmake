# A small program that drives the Secret Service back end inside the private sessions the tests start
# (".cc" keeps it out of the test executable's own sources), and a Secret Service that never answers.
add_executable(keychain_probe ${CMAKE_CURRENT_LIST_DIR}/keychain_probe.cc)
target_link_libraries(keychain_probe PRIVATE platform)
find_package(Qt6 REQUIRED COMPONENTS DBus)
add_executable(silent_secret_service ${CMAKE_CURRENT_LIST_DIR}/silent_secret_service.cc)
target_link_libraries(silent_secret_service PRIVATE Qt6::DBus)
# The uninstall's data steps against the keyring of a private session.
add_executable(uninstall_probe ${CMAKE_CURRENT_LIST_DIR}/uninstall_probe.cc)
target_link_libraries(uninstall_probe PRIVATE velmor_ui)
add_dependencies(${suite} keychain_probe silent_secret_service uninstall_probe Pondrel)
target_compile_definitions(${suite} PRIVATE KEYCHAIN_PROBE_PATH="$<TARGET_FILE:keychain_probe>"
                                            SILENT_SECRET_SERVICE_PATH="$<TARGET_FILE:silent_secret_service>"
                                            UNINSTALL_PROBE_PATH="$<TARGET_FILE:uninstall_probe>")
