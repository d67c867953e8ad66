# The status item's program on the real X server and session bus, driven from outside by the desktop
# tests (".cc" keeps it out of the test executable's own sources).
add_executable(tray_probe ${CMAKE_CURRENT_LIST_DIR}/tray_probe.cc)
target_link_libraries(tray_probe PRIVATE velmor_shell platform_testing)

# The desktop tests (".cc" under desktop/): a program of their own, labelled "desktop", one at a time.
file(GLOB menubar_desktop_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/desktop/*.cc)
if(menubar_desktop_sources)
  add_executable(menubar_desktop_tests ${menubar_desktop_sources} ${CMAKE_SOURCE_DIR}/tests/desktop/DesktopSupport.cpp)
  target_link_libraries(menubar_desktop_tests PRIVATE test_support Qt6::DBus)
  target_include_directories(menubar_desktop_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests/desktop)
  # The largest text's popover test starts the built program itself.
  add_dependencies(menubar_desktop_tests tray_probe chat_fixture Pondrel)
  target_compile_definitions(menubar_desktop_tests PRIVATE TRAY_PROBE_PATH="$<TARGET_FILE:tray_probe>"
                             CHAT_FIXTURE_PATH="$<TARGET_FILE:chat_fixture>")
  set_target_properties(menubar_desktop_tests PROPERTIES CROSSCOMPILING_EMULATOR
    "${PONDREL_ENV_PROGRAM};QT_QPA_PLATFORM=offscreen;PONDREL_BUILD_DIR=${CMAKE_BINARY_DIR};ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  gtest_discover_tests(menubar_desktop_tests
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 120 LABELS desktop RESOURCE_LOCK desktop)
endif()
