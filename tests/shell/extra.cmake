# A small program that dies of an uncaught exception, for the crash hand-off tests.
add_executable(shell_crash_probe ${CMAKE_CURRENT_SOURCE_DIR}/shell/crash_probe.cxx)
target_link_libraries(shell_crash_probe PRIVATE velmor_shell platform_testing)
add_dependencies(${suite} shell_crash_probe)
target_compile_definitions(${suite} PRIVATE CRASH_PROBE_PATH="$<TARGET_FILE:shell_crash_probe>")
# The program's own resources are read from the built Pondrel.
add_dependencies(${suite} Pondrel)
