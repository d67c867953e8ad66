# A paste into a real Chromium under the session's X server.
list(APPEND suite_properties RESOURCE_LOCK desktop)
add_dependencies(${suite} input_probe)
target_compile_definitions(${suite} PRIVATE INPUT_PROBE_PATH="$<TARGET_FILE:input_probe>")
# Two labels, `desktop` and `chromium`: a list does not survive the discovery's property list, so a
# script run after the discovery's own sets them on the cases it found.
set(_labels_script ${CMAKE_CURRENT_BINARY_DIR}/${suite}_labels.cmake)
file(WRITE ${_labels_script} "set_tests_properties(\${${suite}_TESTS} PROPERTIES LABELS \"desktop;chromium\")\n")
cmake_language(EVAL CODE
  "cmake_language(DEFER CALL set_property DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES [[${_labels_script}]])")
