# These tests drive the session's X server (XTest) and notification daemon: the `desktop` label, and
# one at a time, since they share one keyboard, pointer and clipboard.
target_link_libraries(${suite} PRIVATE Qt6::DBus)
list(APPEND suite_properties LABELS desktop RESOURCE_LOCK desktop)

# The other side of a paste: an X client on the xcb platform.
add_executable(input_probe ${CMAKE_CURRENT_LIST_DIR}/input_probe.cc)
target_link_libraries(input_probe PRIVATE platform Qt6::Widgets)
add_dependencies(${suite} input_probe)
target_compile_definitions(${suite} PRIVATE INPUT_PROBE_PATH="$<TARGET_FILE:input_probe>")
