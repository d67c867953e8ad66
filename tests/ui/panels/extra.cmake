# Signal spies and key clicks come from Qt Test.
target_link_libraries(${suite} PRIVATE Qt6::Test)

# The Settings page and a real mentor coordinator on the test desktop, typed at through XTest (".cc"
# keeps the probe and the desktop tests out of the test executable's own sources).
add_executable(settings_probe ${CMAKE_CURRENT_LIST_DIR}/settings_probe.cc)
target_link_libraries(settings_probe PRIVATE velmor_ui platform_testing)
target_include_directories(settings_probe PRIVATE ${CMAKE_SOURCE_DIR}/tests)

file(GLOB panels_desktop_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/desktop/*.cc)
if(panels_desktop_sources)
  add_executable(panels_desktop_tests ${panels_desktop_sources})
  target_link_libraries(panels_desktop_tests PRIVATE test_support Qt6::DBus)
  # The uninstall's test starts the built program itself.
  add_dependencies(panels_desktop_tests settings_probe Pondrel)
  target_compile_definitions(panels_desktop_tests PRIVATE SETTINGS_PROBE_PATH="$<TARGET_FILE:settings_probe>")
  set_target_properties(panels_desktop_tests PROPERTIES CROSSCOMPILING_EMULATOR
    "${PONDREL_ENV_PROGRAM};QT_QPA_PLATFORM=offscreen;PONDREL_BUILD_DIR=${CMAKE_BINARY_DIR};ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  gtest_discover_tests(panels_desktop_tests
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 120 LABELS desktop RESOURCE_LOCK desktop)
endif()

# The uninstall test installs with scripts/install-user.sh from the source tree.
target_compile_definitions(${suite} PRIVATE PONDREL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
