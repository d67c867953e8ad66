# The Measures page on the test desktop, read from outside over the accessibility bus (".cc" keeps the
# probe and the desktop tests out of the test executable's own sources).
add_executable(measures_probe ${CMAKE_CURRENT_LIST_DIR}/measures_probe.cc)
target_link_libraries(measures_probe PRIVATE velmor_ui platform_testing)
add_executable(recap_accordion_probe ${CMAKE_CURRENT_LIST_DIR}/recap_accordion_probe.cc)
target_link_libraries(recap_accordion_probe PRIVATE velmor_ui)

file(GLOB reports_desktop_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/desktop/*.cc)
if(reports_desktop_sources)
  add_executable(reports_desktop_tests ${reports_desktop_sources})
  target_link_libraries(reports_desktop_tests PRIVATE test_support Qt6::DBus)
  # The recap links' test starts the built program itself.
  add_dependencies(reports_desktop_tests measures_probe recap_accordion_probe Pondrel)
  target_compile_definitions(reports_desktop_tests PRIVATE MEASURES_PROBE_PATH="$<TARGET_FILE:measures_probe>"
    RECAP_ACCORDION_PROBE_PATH="$<TARGET_FILE:recap_accordion_probe>")
  set_target_properties(reports_desktop_tests PROPERTIES CROSSCOMPILING_EMULATOR
    "${PONDREL_ENV_PROGRAM};QT_QPA_PLATFORM=offscreen;PONDREL_BUILD_DIR=${CMAKE_BINARY_DIR};ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  gtest_discover_tests(reports_desktop_tests
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 120 LABELS desktop RESOURCE_LOCK desktop)
endif()
