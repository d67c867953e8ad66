# The main window on the real X server, driven from outside by the desktop test.
add_executable(mainwindow_probe ${CMAKE_CURRENT_LIST_DIR}/mainwindow_probe.cc)
target_link_libraries(mainwindow_probe PRIVATE velmor_ui)

# Desktop tests (".cc" under desktop/): a program of their own, labelled "desktop", one at a time.
file(GLOB mainwindow_desktop_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/desktop/*.cc)
if(mainwindow_desktop_sources)
  add_executable(mainwindow_desktop_tests ${mainwindow_desktop_sources})
  target_link_libraries(mainwindow_desktop_tests PRIVATE test_support)
  # The sidebar's icons and the readable texts' tests start the built program itself.
  add_dependencies(mainwindow_desktop_tests mainwindow_probe Pondrel)
  target_compile_definitions(mainwindow_desktop_tests PRIVATE MAINWINDOW_PROBE_PATH="$<TARGET_FILE:mainwindow_probe>")
  set_target_properties(mainwindow_desktop_tests PROPERTIES CROSSCOMPILING_EMULATOR
    "${PONDREL_ENV_PROGRAM};QT_QPA_PLATFORM=offscreen;PONDREL_BUILD_DIR=${CMAKE_BINARY_DIR};ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  gtest_discover_tests(mainwindow_desktop_tests
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 120 LABELS desktop RESOURCE_LOCK desktop)
endif()
