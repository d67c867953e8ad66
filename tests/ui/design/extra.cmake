# The fake portal and the portal back end's tests speak D-Bus; signal spies come from Qt Test.
find_package(Qt6 REQUIRED COMPONENTS Test)
target_link_libraries(${suite} PRIVATE Qt6::DBus Qt6::Test)
# The gallery program that accessibility-bus tests read from outside (".cc" keeps it out of the
# test executable's own sources).
add_executable(design_gallery ${CMAKE_CURRENT_LIST_DIR}/design_gallery.cc)
target_link_libraries(design_gallery PRIVATE velmor_ui)
# Popovers on the real X server, driven from outside by the desktop tests.
add_executable(popover_probe ${CMAKE_CURRENT_LIST_DIR}/popover_probe.cc)
target_link_libraries(popover_probe PRIVATE velmor_ui)
# Texts on the real X server that the screen gallery check's own test reads from outside.
add_executable(screen_check_probe ${CMAKE_CURRENT_LIST_DIR}/screen_check_probe.cc)
target_link_libraries(screen_check_probe PRIVATE Qt6::Widgets)

# The gallery read from outside over the accessibility bus needs the test desktop: a program of its
# own (".cc" under desktop/), labelled "desktop" and never run beside another desktop test.
file(GLOB design_desktop_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/desktop/*.cc)
if(design_desktop_sources)
  add_executable(design_desktop_tests ${design_desktop_sources})
  target_link_libraries(design_desktop_tests PRIVATE test_support Qt6::DBus)
  add_dependencies(design_desktop_tests design_gallery popover_probe screen_check_probe)
  target_compile_definitions(design_desktop_tests PRIVATE DESIGN_GALLERY_PATH="$<TARGET_FILE:design_gallery>"
                             POPOVER_PROBE_PATH="$<TARGET_FILE:popover_probe>"
                             SCREEN_CHECK_PROBE_PATH="$<TARGET_FILE:screen_check_probe>")
  set_target_properties(design_desktop_tests PROPERTIES CROSSCOMPILING_EMULATOR
    "${PONDREL_ENV_PROGRAM};QT_QPA_PLATFORM=offscreen;PONDREL_BUILD_DIR=${CMAKE_BINARY_DIR};ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  gtest_discover_tests(design_desktop_tests
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 120 LABELS desktop RESOURCE_LOCK desktop)
endif()
