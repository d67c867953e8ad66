# A paste into a real Chromium under the session's X server.
set(suite_test_properties LABELS "desktop;chromium" RESOURCE_LOCK desktop)
add_dependencies(${suite} input_probe)
target_compile_definitions(${suite} PRIVATE INPUT_PROBE_PATH="$<TARGET_FILE:input_probe>")
