# The onboarding window on the test desktop's X server: the probe program the desktop test drives
# (".cc" keeps it out of the view tests' executable).
add_executable(onboarding_probe ${CMAKE_CURRENT_LIST_DIR}/onboarding_probe.cc)
target_link_libraries(onboarding_probe PRIVATE velmor_ui platform_testing test_support)

# The whole flow clicked through XTest at the places AT-SPI reports: a program of its own labelled
# "desktop" (".cc" under desktop/), never beside another desktop test.
file(GLOB onboarding_desktop_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/desktop/*.cc)
if(onboarding_desktop_sources)
  add_executable(ui_onboarding_desktop_tests ${onboarding_desktop_sources})
  target_link_libraries(ui_onboarding_desktop_tests PRIVATE test_support)
  add_dependencies(ui_onboarding_desktop_tests onboarding_probe)
  target_compile_definitions(ui_onboarding_desktop_tests PRIVATE ONBOARDING_PROBE_PATH="$<TARGET_FILE:onboarding_probe>")
  set_target_properties(ui_onboarding_desktop_tests PROPERTIES CROSSCOMPILING_EMULATOR
    "${PONDREL_ENV_PROGRAM};QT_QPA_PLATFORM=offscreen;PONDREL_BUILD_DIR=${CMAKE_BINARY_DIR};ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  gtest_discover_tests(ui_onboarding_desktop_tests
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 120 LABELS desktop RESOURCE_LOCK desktop)
endif()
