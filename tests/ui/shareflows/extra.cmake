# The share probe (the status item with the popover's day share on the real X server) and a program
# that reads the desktop's clipboard as another application would, for the desktop tests (".cc"
# keeps them out of the test executable's own sources).
add_executable(share_probe ${CMAKE_CURRENT_LIST_DIR}/share_probe.cc)
target_link_libraries(share_probe PRIVATE velmor_ui platform_testing)
add_executable(clipboard_reader ${CMAKE_CURRENT_LIST_DIR}/clipboard_reader.cc)
target_link_libraries(clipboard_reader PRIVATE Qt6::Widgets)

file(GLOB shareflows_desktop_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/desktop/*.cc)
if(shareflows_desktop_sources)
  add_executable(shareflows_desktop_tests ${shareflows_desktop_sources})
  target_link_libraries(shareflows_desktop_tests PRIVATE test_support)
  add_dependencies(shareflows_desktop_tests share_probe clipboard_reader)
  # The tray tests' support (trayer, waiting) comes with their probe's path.
  target_compile_definitions(shareflows_desktop_tests PRIVATE SHARE_PROBE_PATH="$<TARGET_FILE:share_probe>"
                             CLIPBOARD_READER_PATH="$<TARGET_FILE:clipboard_reader>"
                             TRAY_PROBE_PATH="$<TARGET_FILE:tray_probe>")
  set_target_properties(shareflows_desktop_tests PROPERTIES CROSSCOMPILING_EMULATOR
    "${PONDREL_ENV_PROGRAM};QT_QPA_PLATFORM=offscreen;PONDREL_BUILD_DIR=${CMAKE_BINARY_DIR};ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  gtest_discover_tests(shareflows_desktop_tests
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 120 LABELS desktop RESOURCE_LOCK desktop)
endif()
